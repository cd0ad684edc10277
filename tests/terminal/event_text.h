// Input events as short readable text, for failure messages.
#pragma once

#include <string>
#include <vector>

#include "rt/input.h"

namespace testing_support {

std::string describe(const rt::InputEvent& ev);
std::string describe(const std::vector<rt::InputEvent>& events);

}  // namespace testing_support
