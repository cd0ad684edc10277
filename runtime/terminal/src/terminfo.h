// What TERM's terminfo entry says, through the terminfo library.
#pragma once

#include "rt/internal/terminal_probe.h"

namespace rt::term {

// Fills in the terminfo fields of `env` from the entry for env.term; leaves
// them as they are when there is no such entry.
void readTerminfo(TerminalEnvironment& env);

}  // namespace rt::term
