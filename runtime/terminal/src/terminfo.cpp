#include "terminfo.h"

#include <stdlib.h>

#include "rt/internal/terminfo_entry.h"

namespace rt::term {

void readTerminfo(TerminalEnvironment& env) {
    // secure_getenv: where the process runs with privileges it was not
    // started with, the caller's variables do not choose the files it reads.
    const auto facts = findTerminfoEntry(
        env.term, terminfoDirectories(::secure_getenv("TERMINFO"), ::secure_getenv("HOME"),
                                      ::secure_getenv("TERMINFO_DIRS")));
    if (!facts || !facts->screen) return;
    env.terminfoColours = facts->colours;
    env.terminfoDirect = facts->direct;
    env.terminfoBce = facts->bce;
}

}  // namespace rt::term
