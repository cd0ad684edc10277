#include "terminfo.h"

#include <unistd.h>

// Last: it defines macros with everyday names (columns, lines).
#include <term.h>

namespace rt::term {

void readTerminfo(TerminalEnvironment& env) {
    if (env.term.empty()) return;
    int error = 0;
    // With `error` given it says nothing; a TERM without an entry is simply not described.
    if (setupterm(env.term.c_str(), STDERR_FILENO, &error) != 0) return;
    env.terminfoColours = tigetnum(const_cast<char*>("colors"));
    env.terminfoDirect = tigetflag(const_cast<char*>("RGB")) > 0;
    env.terminfoBce = tigetflag(const_cast<char*>("bce")) > 0;
    del_curterm(cur_term);
}

}  // namespace rt::term
