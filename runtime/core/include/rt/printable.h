// The one rule for showing an outside string (an argument, a file name, the
// environment's, a terminal's answer) in a line on standard output or
// standard error: nothing in it can steer the terminal it is read on.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// Whether the locale's character set (LC_ALL, LC_CTYPE, LANG) is UTF-8,
// read without changing the process's own.
bool localeIsUtf8();

// `text` with ESC as "\e", a backslash doubled and every byte a terminal
// could act on as "\xNN": C0 and DEL, C1 (0x80-0x9F), the UTF-8 forms of
// C1 (U+0080-U+009F) byte by byte, and every byte of no well-formed UTF-8
// sequence (overlong forms and surrogates among them). Well-formed
// printable UTF-8 stays as it is where `utf8`; elsewhere a terminal would
// take its bytes one by one, some of them for C1, so every byte above
// 0x7F is written as "\xNN".
std::string printableText(std::string_view text, bool utf8 = localeIsUtf8());

}  // namespace rt
