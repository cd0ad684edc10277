#include "shell/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "shell/version.h"

namespace shell {

namespace {

constexpr std::string_view kRowsOption = "--rows";

bool parseRows(std::string_view value, int& rows) {
    for (int mode : {25, 43, 50})
        if (value == std::to_string(mode)) {
            rows = mode;
            return true;
        }
    return false;
}

CommandLine usageError(std::string text) {
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = std::move(text);
    return line;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const argv[]) {
    bool help = false, version = false, terminal = false;
    int rows = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--terminal") {
            terminal = true;
        } else if (arg == kRowsOption || arg.starts_with("--rows=")) {
            std::string_view value;
            if (arg == kRowsOption) {
                if (i + 1 == argc) return usageError("--rows needs a value: 25, 43 or 50");
                value = argv[++i];
            } else {
                value = arg.substr(kRowsOption.size() + 1);
            }
            if (!parseRows(value, rows))
                return usageError("--rows takes 25, 43 or 50, not '" + std::string(value) + "'");
        } else {
            return usageError((arg.starts_with("-") ? "unknown option '" : "unexpected argument '") +
                              std::string(arg) + "'");
        }
    }
    CommandLine line;
    line.rows = rows;
    if (help) line.action = CommandLine::Action::Help;
    else if (version) line.action = CommandLine::Action::Version;
    else if (terminal) line.action = CommandLine::Action::ReportTerminal;
    return line;
}

int PrintToStandardOutput(const std::string& text) {
    errno = 0;
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::fprintf(stderr, "huebench: cannot write to standard output: %s\n",
                 errno ? std::strerror(errno) : "write error");
    return 1;
}

std::string VersionText() {
    std::string text = std::string("huebench ") + kProjectVersion;
    if (*kGitDescription) text += std::string(" (") + kGitDescription + ")";
    return text + "\n";
}

std::string HelpText() {
    return R"(Usage: huebench [--rows 25|43|50]
       huebench --terminal | --help | --version

Edits the screen colours and the desktop of the forms runtime, in this
terminal, and keeps them in HUEBENCH.INI.

Options:
  --rows N      use the 80xN text screen, N being 25, 43 or 50; without it,
                the largest that fits the terminal
  --terminal    ask the terminal what it can do, then print what it answered
                and what will be used
  --help        show this help
  --version     show the version

Keys:
  Tab, Shift+Tab      next or previous control
  arrows              choose the element, the colour or the wallpaper
  Alt+E, F, B, W      the elements, text colours, background colours, wallpaper
  Alt+T, Alt+S        switch the 3-D look, the window shadow
  Enter               OK: save and end       Alt+D     Default
  Ctrl+F4, Ctrl+C     close (asks first when there are unsaved edits)
  Ctrl+Z              suspend                Ctrl+L    repaint
  The left mouse button works on every control; the wheel scrolls the list.

Settings file:
  HUEBENCH.INI in the current directory, found in any case of its name; read
  at start, written only by OK (or Yes to the save question).

Exit status:
  0      an orderly end: OK, Cancel or the window closed
  1      an untrapped run-time error, or no usable terminal
  2      a usage error
  128+n  ended by signal n

See huebench(1) for more.
)";
}

}  // namespace shell
