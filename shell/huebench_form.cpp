#include "shell/huebench_form.h"

#include "editor/event_bindings.h"
#include "shell/form_design.h"

namespace shell {

std::unique_ptr<rt::Form> frmHuebench() { return frmHuebenchKeepingSettingsIn({}); }

std::unique_ptr<rt::Form> frmHuebenchKeepingSettingsIn(const std::string& settingsPath) {
    std::unique_ptr<rt::Form> form = rt::createForm(frmHuebenchDesign());
    editor::BindEventProcedures(*form, settingsPath);
    return form;
}

}  // namespace shell
