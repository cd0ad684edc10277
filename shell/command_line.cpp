#include "shell/command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "rt/printable.h"
#include "shell/version.h"

namespace shell {

namespace {

constexpr std::string_view kRowsOption = "--rows";
constexpr std::string_view kFileOption = "--file";

bool parseRows(std::string_view value, int& rows) {
    for (int mode : {25, 43, 50})
        if (value == std::to_string(mode)) {
            rows = mode;
            return true;
        }
    return false;
}

// An argument as an error line shows it: quoted, and escaped so that the
// message stays one line and steers no terminal.
std::string quoted(std::string_view arg) { return "'" + rt::printableText(arg) + "'"; }

CommandLine usageError(std::string text) {
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = std::move(text);
    return line;
}

// Whether `arg` is option `name` (or its short form), and where its value
// is: after "=", or else the next argument, which it then uses up.
struct ValueOption {
    bool matched = false;
    bool hasValue = false;
    std::string_view value;
};

ValueOption valueOption(std::string_view name, std::string_view shortName, int argc, const char* const argv[], int& i) {
    const std::string_view arg = argv[i];
    ValueOption o;
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        o.matched = o.hasValue = true;
        o.value = arg.substr(name.size() + 1);
    } else if (arg == name || (!shortName.empty() && arg == shortName)) {
        o.matched = true;
        if (i + 1 < argc) {
            o.hasValue = true;
            o.value = argv[++i];
        }
    }
    return o;
}

// The directory a file at `path` would be created in.
std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    const auto end = path.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const argv[]) {
    bool help = false, version = false, terminal = false, optionsEnded = false;
    int rows = 0;
    std::string settingsPath;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded) return usageError("unexpected argument " + quoted(arg));
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--terminal") {
            terminal = true;
        } else if (const ValueOption o = valueOption(kRowsOption, {}, argc, argv, i); o.matched) {
            if (!o.hasValue) return usageError("--rows needs a value: 25, 43 or 50");
            if (!parseRows(o.value, rows)) return usageError("--rows takes 25, 43 or 50, not " + quoted(o.value));
        } else if (const ValueOption f = valueOption(kFileOption, "-f", argc, argv, i); f.matched) {
            if (!f.hasValue || f.value.empty())
                return usageError(std::string(arg == "-f" ? "-f" : "--file") + " needs the name of a settings file");
            settingsPath = f.value;
        } else {
            return usageError((arg.starts_with("-") ? "unknown option " : "unexpected argument ") + quoted(arg));
        }
    }
    CommandLine line;
    line.rows = rows;
    line.settingsPath = std::move(settingsPath);
    if (help) line.action = CommandLine::Action::Help;
    else if (version) line.action = CommandLine::Action::Version;
    else if (terminal) line.action = CommandLine::Action::ReportTerminal;
    return line;
}

std::string SettingsPathProblem(const std::string& settingsPath) {
    struct stat st {};
    if (::stat(settingsPath.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? quoted(settingsPath) + " is a directory, not a settings file" : "";
    if (errno != ENOENT && errno != ENOTDIR) return "";
    if (settingsPath.back() == '/') return quoted(settingsPath) + " names a directory, not a settings file";
    const std::string directory = directoryOf(settingsPath);
    const std::string noDirectory = "there is no directory " + quoted(directory) + " for " + quoted(settingsPath);
    if (::stat(directory.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? noDirectory : "";
    return S_ISDIR(st.st_mode) ? "" : noDirectory;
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
    return R"(Usage: huebench [--rows 25|43|50] [--file PATH]
       huebench --terminal | -h | --help | --version

Edits the screen colours and the desktop of the forms runtime, in this
terminal, and keeps them in HUEBENCH.INI or in the file you name.

Options:
  --rows N         use the 80xN text screen, N being 25, 43 or 50; without
                   it, the largest that fits the terminal (25 where
                   none does: a smaller terminal shows the part around
                   the dialog)
  -f, --file PATH  read and save PATH, exactly as given, instead of
                   HUEBENCH.INI: one file for each colour scheme
  --terminal       ask the terminal what it can do, then print what it
                   answered and what will be used
  -h, --help       show this help
  --version        show the version
  --               end of the options

Keys:
  Tab, Shift+Tab      next or previous control
  arrows              choose the element, the colour or the wallpaper
  Alt+E, F, B, W      the elements, text colours, background colours, wallpaper
  Alt+T, Alt+S        switch the 3-D look, the window shadow
  Enter               OK, wherever the focus is
  Space               press the focused button, switch the focused check box
  F4, Alt+Down        on the wallpaper box: open its list (Space too)
  Alt+D               Default
  Alt+Space           the window menu: Move, Minimize, Close
  Esc                 close an open list or menu; presses no button
  Ctrl+Z              suspend                Ctrl+L    repaint
  In the save question and in an open list or menu, Enter takes the focused
  button, entry or command. The left mouse button works on every control;
  the wheel scrolls the list.

Ways to close:
  OK                  save, then end
  Cancel              put back the settings in force after start, then end
  Close (window menu), Ctrl+F4, Alt+F4, Ctrl+C
                      close; with unsaved edits the save question asks first:
                      Yes saves and ends, No puts back and ends, Cancel (or
                      Esc) keeps the dialog open
  On the Linux console Alt+F4 switches to console 4 (the kernel's keymap)
  and never reaches the program: close with Ctrl+F4 or Alt+Space, then C.

Settings file:
  HUEBENCH.INI in the current directory, found in any case of its name, or
  the file --file names; read at start (a missing or damaged file gives the
  start-up look), written only by OK or Yes, which create it if need be.

Exit status:
  0      an orderly end: OK, Cancel or the window closed
  1      an untrapped run-time error, or no usable terminal
  2      a usage error, also a --file that is a directory or in a missing one
  128+n  ended by signal n

See huebench(1) for more.
)";
}

}  // namespace shell
