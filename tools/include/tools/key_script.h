// A small language for scripted input: whitespace-separated tokens such as
// "Tab", "S-Tab", "Down", "A-b" (Alt+B), "C-c", "F4", "x" (a typed key),
// "click:10,20" (row, column from 0), "press:", "release:", "drag:",
// "wheelup:", "wheeldown:".
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rt/input.h"

namespace tools {

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws ScriptError naming the token it cannot read. A click becomes a
// press and a release.
std::vector<rt::InputEvent> parseKeyScript(std::string_view script);

}  // namespace tools
