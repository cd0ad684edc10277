// The program's command line, run as a user runs it: the real binary with a
// pseudo-terminal as its controlling terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/spawn_on_pty.h"
#include "support/table_test.h"
#include "support/vt_model.h"
#include "terminal/pty.h"

namespace {

using testing_support::Pty;
using testing_support::forEachCase;
using testing_support::ScratchDir;
using testing_support::TestCase;
using testing_support::VtModel;

enum class Input { Pty, Null };

struct Streams {
    int in = -1, out = -1, err = -1;
};

using Environment = std::vector<std::string>;
const Environment kEnvironment = {"TERM=xterm-256color", "LANG=C.UTF-8"};

// Starts the program in a session of its own whose controlling terminal is
// the pty, with the given standard streams, in `dir`.
pid_t spawn(const Pty& pty, const std::vector<std::string>& args, Streams fds, const std::string& dir,
            const Environment& env = kEnvironment) {
    return testing_support::spawnOnPty(pty.slave(), {HUEBENCH_BINARY, args, dir, env, false, fds.in, fds.out, fds.err});
}

// Waits for the child (ten seconds at most), reading the pipes and the pty
// meanwhile so that nothing blocks on a full buffer.
int waitFor(pid_t pid, Pty& pty, int outPipe, int errPipe, std::string& out, std::string& err) {
    if (pid <= 0) return -1;  // a failed fork: kill(-1) below would signal every process
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = -1;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{outPipe, POLLIN, 0}, {errPipe, POLLIN, 0}};
        poll(fds, 2, 10);
        char buf[4096];
        bool open = false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0) continue;
            if (!(fds[i].revents & (POLLIN | POLLHUP))) {
                open = true;
                continue;
            }
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
            if (n != 0) open = true;
            else (i == 0 ? outPipe : errPipe) = -1;
        }
        pty.drain();
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        if (ended && !open) return status;
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

struct Outcome {
    int status = -1;
    std::string out, err, onTerminal;
    bool modesKept = false;
};

// Runs the program to its end with standard output and error on pipes.
Outcome runToEnd(const std::vector<std::string>& args, Input input, const Environment& env = kEnvironment) {
    Pty pty(25, 80);
    const termios before = pty.modes();
    ScratchDir dir;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
    const int null = open("/dev/null", O_RDONLY);
    const pid_t pid =
        spawn(pty, args, {input == Input::Pty ? pty.slave() : null, outPipe[1], errPipe[1]}, dir.path(), env);
    close(null);
    close(outPipe[1]);
    close(errPipe[1]);
    Outcome o;
    const int status = waitFor(pid, pty, outPipe[0], errPipe[0], o.out, o.err);
    close(outPipe[0]);
    close(errPipe[0]);
    o.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.onTerminal = pty.readUntil([](const std::string&) { return true; });
    o.modesKept = testing_support::sameModes(before, pty.modes());
    return o;
}

struct Call {
    std::vector<std::string> args;
    Input input;
};

struct Answer {
    int status;
    const char* out;  // a pattern the whole of standard output matches
    const char* err;  // and standard error
};

std::string describe(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
    return s.empty() ? "(no arguments)" : s;
}

// How a failing row is named.
void PrintTo(const Call& call, std::ostream* os) { *os << describe(call.args); }

TEST(CommandLine, EachOptionAnswersOnItsStreamWithItsStatusAndLeavesTheTerminalAlone) {
    const char* const usage = "huebench: [^\n]* \\(try --help\\)\n";
    const TestCase<Call, Answer> cases[] = {
        {{{"--help"}, Input::Pty},
         {0, "Usage: huebench \\[--rows 25\\|43\\|50\\] \\[--file PATH\\]\n[^]*Exit status:[^]*", ""}},
        {{{"-h"}, Input::Pty}, {0, "Usage: huebench [^]*", ""}},
        {{{"--file", "x.ini", "--help"}, Input::Pty}, {0, "Usage: [^]*", ""}},
        {{{"--version"}, Input::Pty}, {0, "huebench [0-9]+\\.[0-9]+( \\([^()\n]+\\))?\n", ""}},
        {{{"--rows", "43", "--help"}, Input::Pty}, {0, "Usage: [^]*", ""}},
        {{{"--version"}, Input::Null}, {0, "huebench [^]*", ""}},
        {{{"--rows", "44"}, Input::Pty}, {2, "", "huebench: --rows takes 25, 43 or 50, not '44' \\(try --help\\)\n"}},
        {{{"--rows=24"}, Input::Pty}, {2, "", usage}},
        {{{"--rows"}, Input::Pty}, {2, "", "huebench: --rows needs a value: 25, 43 or 50 \\(try --help\\)\n"}},
        {{{"--colour"}, Input::Pty}, {2, "", "huebench: unknown option '--colour' \\(try --help\\)\n"}},
        {{{"-x"}, Input::Pty}, {2, "", usage}},
        {{{"--file"}, Input::Pty}, {2, "", "huebench: --file needs the name of a settings file \\(try --help\\)\n"}},
        {{{"-f"}, Input::Pty}, {2, "", "huebench: -f needs the name of a settings file \\(try --help\\)\n"}},
        {{{"--file="}, Input::Pty}, {2, "", "huebench: --file needs the name of a settings file \\(try --help\\)\n"}},
        {{{"--file", "."}, Input::Pty},
         {2, "", "huebench: '\\.' is a directory, not a settings file \\(try --help\\)\n"}},
        {{{"-f", "new/"}, Input::Pty},
         {2, "", "huebench: 'new/' names a directory, not a settings file \\(try --help\\)\n"}},
        {{{"--file=nowhere/dark.ini"}, Input::Pty},
         {2, "", "huebench: there is no directory 'nowhere' for 'nowhere/dark.ini' \\(try --help\\)\n"}},
        {{{"--", "--help"}, Input::Pty}, {2, "", "huebench: unexpected argument '--help' \\(try --help\\)\n"}},
        {{{"--rows", "25", "--"}, Input::Null},
         {1, "", "huebench: standard input is not a terminal \\(try --help\\)\n"}},
        {{{"--bad\x1b[2J\n"}, Input::Pty},
         {2, "", "huebench: unknown option '--bad\\\\e\\[2J\\\\x0a' \\(try --help\\)\n"}},
        {{{"HUEBENCH.INI"}, Input::Pty}, {2, "", "huebench: unexpected argument 'HUEBENCH.INI' \\(try --help\\)\n"}},
        {{{"--help", "--bogus"}, Input::Pty}, {2, "", usage}},
        {{{}, Input::Null}, {1, "", "huebench: standard input is not a terminal \\(try --help\\)\n"}},
    };
    forEachCase(cases, [](const TestCase<Call, Answer>& c) {
        const Outcome o = runToEnd(c.input.args, c.input.input);
        EXPECT_EQ(o.status, c.expected.status);
        EXPECT_TRUE(std::regex_match(o.out, std::regex(c.expected.out))) << o.out;
        EXPECT_TRUE(std::regex_match(o.err, std::regex(c.expected.err))) << o.err;
        EXPECT_EQ(o.onTerminal, "");
        EXPECT_TRUE(o.modesKept);
    });
}

// Bytes a terminal that takes eight-bit controls would obey (CSI, OSC as
// C1, raw and in UTF-8, and an overlong form of CSI), a letter whose UTF-8
// holds 0x9B, and an OSC in seven bits: in every line that shows them.
constexpr char kHostile[] = "n\x9b" "6n\xc2\x9b" "6n\xe0\x82\x9b" "6n\xc5\x9b\x1b]0;t\x07";
constexpr char kLetter[] = "\xc5\x9b";  // U+015B, printable

// What is left of `text` once every printable letter it may keep is taken out.
std::string withoutLetter(std::string text) {
    for (size_t at; (at = text.find(kLetter)) != std::string::npos;) text.erase(at, 2);
    return text;
}

bool anyByteAbove7F(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

TEST(CommandLine, NoErrorLineCarriesWhatATerminalWouldObey) {
    ScratchDir dir;
    const std::string hostile = kHostile;
    const std::string folder = dir / hostile;
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::vector<std::string> lines[] = {
        {"--x" + hostile},
        {"--", hostile},
        {"--rows", hostile},
        {"-f", folder},
        {"-f", "/nowhere" + hostile + "/x.ini"},
        {"--file=" + hostile + "/"},
    };
    for (const char* lang : {"LANG=C", "LANG=C.UTF-8"}) {
        const bool utf8 = std::string(lang).ends_with("UTF-8");
        for (const auto& args : lines) {
            SCOPED_TRACE(std::string(lang) + " " + describe(args));
            const Outcome o = runToEnd(args, Input::Pty, {"TERM=xterm-256color", lang});
            EXPECT_EQ(o.status, 2);
            EXPECT_NE(o.err.find("n\\x9b6n\\xc2\\x9b6n\\xe0\\x82\\x9b6n"), std::string::npos) << o.err;
            EXPECT_NE(o.err.find("\\e]0;t\\x07"), std::string::npos) << o.err;
            // In UTF-8 the letter stays, and it alone is not ASCII; elsewhere nothing is.
            EXPECT_EQ(o.err.find(kLetter) != std::string::npos, utf8) << o.err;
            EXPECT_FALSE(anyByteAbove7F(withoutLetter(o.err))) << o.err;
            EXPECT_EQ(o.onTerminal, "");
        }
    }
}

// The screen the program has drawn so far, as text.
std::string screenOf(const std::string& output) {
    VtModel vt(25, 80);
    vt.feed(output);
    std::string all;
    for (int r = 0; r < vt.rows(); ++r) all += vt.rowText(r) + "\n";
    return all;
}

// Waits up to ten seconds for the program to end; its exit status, or -1.
int exitStatusOf(pid_t pid, Pty& pty) {
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pty.drain();
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

TEST(CommandLine, FileInAnotherDirectoryIsNamedByTheSaveQuestionAndCreatedByYes) {
    Pty pty(25, 80);
    pty.answerDa1();
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "schemes").c_str(), 0700), 0);
    const pid_t pid = spawn(pty, {"--file", "schemes/dark.ini"}, {pty.slave(), pty.slave(), pty.slave()}, dir.path());
    ASSERT_GT(pid, 0);  // kill(-1) would signal every process
    pty.readUntil([](const std::string& out) { return screenOf(out).find("Screen Element:") != std::string::npos; });
    pty.type("\x1bt");         // Alt+T: an edit
    pty.type("\x1b[1;5S");     // Ctrl+F4: close, which asks
    const std::string question = "Save current settings in schemes/dark.ini file?";
    const std::string shown = pty.readUntil([&](const std::string& out) { return screenOf(out).find(question) != std::string::npos; });
    EXPECT_NE(screenOf(shown).find(question), std::string::npos) << screenOf(shown);
    pty.type("y");
    EXPECT_EQ(exitStatusOf(pid, pty), 0);
    const std::string saved = dir.read("schemes/dark.ini").value_or("");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 21) << saved;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"schemes"}) << "no HUEBENCH.INI";
}

TEST(CommandLine, TheHelpFitsAnEightyColumnTerminal) {
    const Outcome o = runToEnd({"--help"}, Input::Pty);
    size_t start = 0;
    for (size_t end; (end = o.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << o.out.substr(start, end - start);
}

TEST(CommandLine, TheTerminalReportGoesToStandardOutputAndGivesTheTerminalBack) {
    const Outcome o = runToEnd({"--terminal"}, Input::Pty);
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("colour: "), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(o.modesKept);
}

// Rows of the terminal that show anything.
int rowsDrawn(const VtModel& vt) {
    int n = 0;
    for (int r = 0; r < vt.rows(); ++r)
        if (vt.rowText(r).find_first_not_of(' ') != std::string::npos) ++n;
    return n;
}

TEST(CommandLine, RowsPicksTheTextModeAndATerminalSmallerThanItShowsAViewOfIt) {
    struct RowsCase {
        std::vector<std::string> args;
        int rowsDrawn;  // 0: the notice instead of the dialog
    };
    const RowsCase cases[] = {
        {{}, 43}, {{"--rows", "25"}, 25}, {{"--rows=43"}, 43}, {{"--rows", "50"}, 43},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        Pty pty(43, 80);
        ScratchDir dir;
        const pid_t pid = spawn(pty, c.args, {pty.slave(), pty.slave(), pty.slave()}, dir.path());
        ASSERT_GT(pid, 0);  // kill(-1) below would signal every process
        bool shown = false;
        pty.readUntil([&](const std::string& output) {
            VtModel vt(43, 80);
            vt.feed(output);
            const std::string text = [&] {
                std::string all;
                for (int r = 0; r < vt.rows(); ++r) all += vt.rowText(r) + "\n";
                return all;
            }();
            shown = c.rowsDrawn ? text.find("Huebench") != std::string::npos && rowsDrawn(vt) == c.rowsDrawn
                                : text.find("at least 80 columns and 50 rows") != std::string::npos;
            return shown;
        });
        EXPECT_TRUE(shown);
        kill(pid, SIGTERM);
        int status = 0;
        bool reaped = false;
        for (int i = 0; i < 1000 && !(reaped = waitpid(pid, &status, WNOHANG) == pid); ++i) {
            pty.drain();
            usleep(10000);
        }
        if (!reaped) {
            ADD_FAILURE() << "the program did not end on SIGTERM";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
}

}  // namespace
