// What TERM's terminfo entry says, read by our own reader of compiled entries.
#pragma once

#include "rt/internal/terminal_probe.h"

namespace rt::term {

// Fills in the terminfo fields of `env` from the entry for env.term; leaves
// them as they are when there is no such entry, or TERM is no name to look up.
void readTerminfo(TerminalEnvironment& env);

}  // namespace rt::term
