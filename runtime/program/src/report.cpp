// The terminal report (a program's `--terminal`): what the terminal
// answered and what the runtime will use, for bug reports. It talks to the
// terminal through /dev/tty, so that standard output may go to a file.
// Every byte it did not make itself (the environment's, the terminal's) is
// printed escaped, so that the report cannot drive the terminal it is shown on.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

#include "rt/internal/host.h"
#include "rt/printable.h"
#include "rt/program.h"
#include "rt/internal/terminal.h"
#include "rt/internal/terminal_sequences.h"

namespace rt {

namespace {

const char* yesNo(bool b) { return b ? "yes" : "no"; }

const char* modeName(term::ColourMode m) {
    switch (m) {
    case term::ColourMode::TrueColour: return "truecolor";
    case term::ColourMode::Palette256: return "256";
    case term::ColourMode::Ansi16: break;
    }
    return "16";
}

void printAnswer(const char* name, term::Query q, const std::optional<std::string>& text) {
    std::printf("answer %s: %s\n", name, text ? term::printableReply(q, *text).c_str() : "none");
}

}  // namespace

int ReportTerminal(const StartOptions& options) {
    const std::string prefix = options.messagePrefix();
    const char* termVar = std::getenv("TERM");
    if (const std::string why = term::unusableTermReason(termVar ? termVar : ""); !why.empty()) {
        std::fprintf(stderr, "%s%s\n", prefix.c_str(), why.c_str());
        return 1;
    }
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        std::fprintf(stderr, "%scannot open the terminal (/dev/tty): %s\n", prefix.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const term::TerminalEnvironment env = term::environmentNow(tty);
    term::TerminalAnswers answers;
    term::Capabilities caps;
    int rows = 0, columns = 0;
    bool gpm = false;
    try {
        const auto start = std::chrono::steady_clock::now();
        term::Terminal terminal(tty, tty, env);
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        terminal.awaitAnswers(term::Terminal::kAnswerWaitMs - static_cast<int>(spent));
        answers = terminal.answers();
        caps = terminal.capabilities();
        gpm = terminal.mouseFromGpm();
        rows = terminal.availableRows();
        columns = terminal.availableColumns();
    } catch (const std::system_error& e) {
        ::close(tty);
        std::fprintf(stderr, "%s%s\n", prefix.c_str(), e.what());
        return 1;
    }
    ::close(tty);

    using term::Query;
    printAnswer("rep-ascii", Query::Position, answers.repeatAscii);
    printAnswer("rep-shade", Query::Position, answers.repeatShade);
    printAnswer("xtversion", Query::Version, answers.version);
    printAnswer("da2", Query::Secondary, answers.secondary);
    printAnswer("colors", Query::Capability, answers.colours);
    printAnswer(("decrqm-" + std::to_string(term::seq::kSyncOutputMode)).c_str(), Query::Mode, answers.syncMode);
    printAnswer("direct-colour", Query::Setting, answers.directColour);
    printAnswer("da1", Query::Primary, answers.primary);
    std::printf("TERM: %s\n", env.term.empty() ? "(not set)" : printableText(env.term, env.localeUtf8).c_str());
    std::printf("colour: %s\n", modeName(caps.colour));
    std::printf("repeat-ascii: %s\n", yesNo(caps.repeat));
    std::printf("repeat-any: %s\n", yesNo(caps.repeatAny));
    std::printf("sync-output: %s\n", yesNo(caps.syncOutput));
    std::printf("bce: %s\n", yesNo(caps.eraseInBackground));
    std::printf("charset: %s\n", caps.utf8 ? "utf-8" : "ascii+dec-graphics");
    std::printf("console: %s\n", term::consoleKindName(env.console));
    std::printf("sgr: %s\n", caps.linuxConsoleSgr ? "linux-console" : "ecma-48");
    std::printf("bright-background: %s\n", caps.brightBackgroundByBlink   ? "blink-bit"
                                           : caps.brightBackgroundAsBlock ? "block"
                                                                          : "sgr");
    std::printf("mouse: %s\n", gpm                                       ? "gpm"
                               : env.console != term::ConsoleKind::None ? "none (no gpm daemon)"
                                                                         : "xterm-reports");
    std::printf("size: %dx%d\n", columns, rows);
    std::printf("text-mode: 80x%d\n", chooseTextMode(rows));
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace rt
