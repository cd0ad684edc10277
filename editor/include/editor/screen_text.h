// Text from outside the program, such as a file name the user typed, as the
// screen shows it: the screen draws code page 437, the name comes as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace editor {

// Each character code page 437 has becomes its byte; control characters,
// characters it lacks and bytes that are not UTF-8 become "?".
std::string ScreenText(std::string_view utf8);

}  // namespace editor
