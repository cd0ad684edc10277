// frmHuebench as the start-up service loads it: the form made from its
// design, with its event procedures bound to a fresh program module.
#pragma once

#include <memory>

#include "rt/form.h"

namespace shell {

std::unique_ptr<rt::Form> frmHuebench();

}  // namespace shell
