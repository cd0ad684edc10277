// The environment a terminal gives the program, written out for a test:
// TERM and what its terminfo entry says (colours, 0 for no entry; bce),
// the marks terminals leave, and COLORTERM.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "rt/internal/terminal_probe.h"

namespace testing_support {

inline rt::term::TerminalEnvironment terminalEnvironment(const char* term, int colours, bool bce,
                                                         std::vector<std::string> marks = {},
                                                         const char* colorterm = "") {
    rt::term::TerminalEnvironment e;
    e.term = term;
    e.colorterm = colorterm;
    e.marks = std::move(marks);
    e.terminfoColours = colours == 0 ? -1 : colours;
    e.terminfoBce = bce;
    return e;
}

}  // namespace testing_support
