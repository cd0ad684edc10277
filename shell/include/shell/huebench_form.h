// frmHuebench as the start-up service loads it: the form made from its
// design, with its event procedures bound to a fresh program module.
#pragma once

#include <memory>
#include <string>

#include "rt/form.h"

namespace shell {

// Keeping its settings in HUEBENCH.INI in the current directory.
std::unique_ptr<rt::Form> frmHuebench();
// Keeping them in `settingsPath` instead, used exactly as given.
std::unique_ptr<rt::Form> frmHuebenchKeepingSettingsIn(const std::string& settingsPath);

}  // namespace shell
