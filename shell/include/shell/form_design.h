// The design of frmHuebench, the program's only window.
#pragma once

#include "rt/design.h"

namespace shell {

const rt::FormDesign& frmHuebenchDesign();

}  // namespace shell
