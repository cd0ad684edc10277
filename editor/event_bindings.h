// What the start-up service needs of the program: a fresh module for a
// loaded frmHuebench, with the form's events bound to its procedures.
#pragma once

#include "rt/form.h"

namespace editor {

// The module lives as long as the form (it is the form's attachment).
void BindEventProcedures(rt::Form& form);

}  // namespace editor
