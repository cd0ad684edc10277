#include "shell/huebench_form.h"

#include "editor/event_bindings.h"
#include "shell/form_design.h"

namespace shell {

std::unique_ptr<rt::Form> frmHuebench() {
    std::unique_ptr<rt::Form> form = rt::createForm(frmHuebenchDesign());
    editor::BindEventProcedures(*form);
    return form;
}

}  // namespace shell
