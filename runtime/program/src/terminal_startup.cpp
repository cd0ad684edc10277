// The start-up service on the process's own terminal.
#include "terminal_startup.h"

#include <cstdio>
#include <cstdlib>

#include "rt/internal/pending_temp_file.h"
#include "rt/internal/host.h"
#include "rt/program.h"
#include "rt/internal/runtime.h"
#include "rt/internal/terminal.h"
#include "rt/internal/tty_guard.h"

namespace rt {

[[noreturn]] void startOnTerminal(const FormFactory& startupForm, const StartOptions& options) {
    // A signal that ends us also takes away the temporary file of a save under way.
    term::guard::setCleanupOnSignal(pending::removePendingTempFile);
    std::string whyNot;
    std::unique_ptr<term::Terminal> terminal = term::openTerminal(whyNot);
    if (!terminal) {
        std::fprintf(stderr, "%s%s (try --help)\n", options.messagePrefix().c_str(), whyNot.c_str());
        std::exit(1);
    }
    int code = 0;
    std::string errorLine;
    {
        Runtime runtime(*terminal, *terminal, options.rows ? options.rows : chooseTextMode(terminal->availableRows()));
        code = runtime.runProgram(startupForm);
        errorLine = runtime.errorLine();
    }
    terminal.reset();  // the terminal is restored before anything is printed
    if (!errorLine.empty()) std::fprintf(stderr, "%s\n", errorLine.c_str());
    std::exit(code);
}

}  // namespace rt
