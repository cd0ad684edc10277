// What the start-up service needs of the program: a fresh module for a
// loaded frmHuebench, with the form's events bound to its procedures.
#pragma once

#include <string>

#include "rt/form.h"

namespace editor {

// The module lives as long as the form (it is the form's attachment).
// `settingsPath` names the settings file to use instead of HUEBENCH.INI in
// the current directory; empty for that one.
void BindEventProcedures(rt::Form& form, const std::string& settingsPath = {});

}  // namespace editor
