// The terminal asked what it can do, against scripted terminals on a pty.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "event_text.h"
#include "terminal_checks.h"
#include "fake_terminal.h"
#include "rt/program.h"
#include "rt/internal/terminal.h"
#include "terminal_environment.h"

namespace {

using namespace rt;
using rt::term::ColourMode;
using rt::term::Terminal;
using rt::term::TerminalEnvironment;
using testing_support::describe;
using testing_support::terminalEnvironment;
using testing_support::eventText;
using testing_support::FakeTerminal;
using testing_support::TerminalScript;
using testing_support::VtModel;
using Repeat = TerminalScript::Repeat;

// A desktop of shade blocks with a dialog's grey and a line of text: the
// cells where the colour mode and a repeat of ░ show.
TextScreen desktopFrame() {
    TextScreen s(kScreenColumns, 25);
    s.fill(0, 0, 25, kScreenColumns, 176, makeAttr(7, 1));
    s.fill(5, 10, 10, 50, ' ', makeAttr(0, 7));
    s.putText(6, 12, "Huebench", makeAttr(15, 7));
    return s;
}

struct Case {
    TerminalScript script;
    TerminalEnvironment env;
    ColourMode colour;
    bool repeat, repeatAny;
};

const std::string kXtermSetting = "P1$r0;38:2::1:2:3m";
const std::string kXtermDa1 = "[?64;1;2;6;9;15;16;17;18;21;22;28c";

const Case kCases[] = {
    {{"xterm", Repeat::Any, true, "P>|XTerm(379)", "[>41;379;0c", "", "[?2026;0$y", kXtermSetting, kXtermDa1},
     terminalEnvironment("xterm", 8, true, {"XTERM_VERSION"}), ColourMode::TrueColour, true, true},
    {{"tmux", Repeat::Ascii, true, "P>|tmux 3.3a", "[>84;0;0c", "", "", "", "[?1;2c"},
     terminalEnvironment("tmux-256color", 256, false, {"XTERM_VERSION"}), ColourMode::Palette256, true, false},
    {{"urxvt", Repeat::None, true, "", "[>85;95;0c", "", "", "", "[?1;2c"},
     terminalEnvironment("rxvt-unicode-256color", 256, true, {}), ColourMode::Palette256, false, false},
    {{"nothing at all", Repeat::Any, false, "", "", "", "", "", ""}, terminalEnvironment("xterm-256color", 256, true, {"XTERM_VERSION"}),
     ColourMode::Palette256, false, false},
    // xterm where the locale is not UTF-8: its answer wins over a locale that says UTF-8.
    {{"xterm, Latin-1", Repeat::Any, true, "P>|XTerm(379)", "[>41;379;0c", "", "[?2026;0$y", kXtermSetting, kXtermDa1, 0,
      false},
     terminalEnvironment("xterm", 8, true, {"XTERM_VERSION"}), ColourMode::TrueColour, true, false},
    // Nothing answers: the locale decides.
    {{"nothing at all, Latin-1", Repeat::Any, false, "", "", "", "", "", "", 0, false},
     [] {
         TerminalEnvironment e = terminalEnvironment("xterm", 8, true, {});
         e.localeUtf8 = false;
         return e;
     }(),
     ColourMode::Ansi16, false, false},
};

// Every terminal shows the frame right, and only the repeats it proved
// are used to draw it.
TEST(TerminalProbe, DrawsRightInEveryTerminalAndRepeatsOnlyWhereProven) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script.name);
        FakeTerminal fake(25, 80, c.script);
        Terminal t(fake.slave(), fake.slave(), c.env);
        const TextScreen frame = desktopFrame();
        t.present(frame, CursorState{});  // the first frame waits for the answers
        EXPECT_EQ(static_cast<int>(t.capabilities().colour), static_cast<int>(c.colour));
        EXPECT_EQ(t.capabilities().repeat, c.repeat);
        EXPECT_EQ(t.capabilities().repeatAny, c.repeatAny);
        EXPECT_EQ(t.capabilities().utf8, c.script.utf8);
        std::string diff;
        const bool shown = fake.waitUntil([&](const VtModel& vt) {
            diff = testing_support::compareWithFrame(vt, frame, c.colour);
            return diff.empty();
        });
        EXPECT_TRUE(shown) << diff;
        for (const auto& u : fake.unknownAfterQueries()) ADD_FAILURE() << "the terminal did not follow: " << u;
        if (!c.repeat) {
            EXPECT_EQ(fake.repeatsAfterQueries(), 0);
        }
        if (c.repeatAny) {
            EXPECT_GT(fake.repeatsAfterQueries(), 0) << "the shade desktop is cheap where ░ repeats";
        }
        // The keys typed now come through, nothing of the answers among them.
        fake.type("\x1b[1;2Rq");
        EXPECT_EQ(eventText(t), describe(KeyEvent{keyF1 + 2, shiftShift, 0}));
        EXPECT_EQ(eventText(t), describe(KeyEvent{keyA + 16, 0, 'q'}));
    }
}

// Answers that come after the first frame still count: the screen is drawn
// again in the better colours, after the keys typed before them.
TEST(TerminalProbe, LateAnswersUpgradeTheColoursAndRepaint) {
    TerminalScript xterm{"late xterm", Repeat::Any, true, "P>|XTerm(379)", "[>41;379;0c", "", "[?2026;0$y",
                         kXtermSetting, kXtermDa1, -1};
    FakeTerminal fake(25, 80, xterm);
    Terminal t(fake.slave(), fake.slave(), terminalEnvironment("xterm", 8, true, {"XTERM_VERSION"}));
    EXPECT_EQ(t.capabilities().colour, ColourMode::Palette256) << "from the environment, until the answers come";
    EXPECT_FALSE(t.capabilities().repeat);
    const TextScreen frame = desktopFrame();
    t.present(frame, CursorState{});
    fake.type("\x1bPk");  // Alt+Shift+P, while a reply that starts so is still awaited
    EXPECT_TRUE(fake.waitUntil([&](const VtModel& vt) {
        return testing_support::compareWithFrame(vt, frame, ColourMode::Palette256).empty();
    }));
    fake.releaseAnswers();
    EXPECT_EQ(eventText(t), describe(KeyEvent{keyA + 15, shiftShift | shiftAlt, 0}));
    EXPECT_EQ(eventText(t), describe(KeyEvent{keyA + 10, 0, 'k'}));
    EXPECT_EQ(eventText(t), describe(RepaintEvent{}));
    EXPECT_EQ(t.capabilities().colour, ColourMode::TrueColour);
    EXPECT_TRUE(t.capabilities().repeatAny);
    t.present(frame, CursorState{});
    std::string diff;
    EXPECT_TRUE(fake.waitUntil([&](const VtModel& vt) {
        diff = testing_support::compareWithFrame(vt, frame, ColourMode::TrueColour);
        return diff.empty();
    })) << diff;
}

}  // namespace

namespace {

struct ReportRun {
    int status = -1;
    std::string out, err;
};

std::string readAll(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    close(fd);
    return s;
}

// The terminal report in a child of its own session, with `tty` (if any)
// as its controlling terminal, TERM=`term` and xterm's mark.
ReportRun runReport(FakeTerminal* fake, const std::string& term = "xterm") {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (fake) ioctl(fake->slave(), TIOCSCTTY, 0);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        setenv("TERM", term.c_str(), 1);
        setenv("XTERM_VERSION", "XTerm(379)", 1);
        unsetenv("COLORTERM");
        _exit(rt::ReportTerminal());
    }
    close(out[1]);
    close(err[1]);
    if (fake) fake->start();
    ReportRun r;
    r.out = readAll(out[0]);
    r.err = readAll(err[0]);
    waitpid(pid, &r.status, 0);
    return r;
}

TEST(TerminalReport, PrintsTheAnswersAndWhatThePresenterUses) {
    TerminalScript xterm{"xterm", Repeat::Any, true, "P>|XTerm(379)", "[>41;379;0c", "", "[?2026;0$y",
                         kXtermSetting, kXtermDa1};
    FakeTerminal fake(25, 80, xterm, false);
    const ReportRun r = runReport(&fake);
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.err;
    EXPECT_EQ(r.out,
              "answer rep-ascii: \\e[25;5R\n"
              "answer rep-shade: \\e[25;5R\n"
              "answer xtversion: \\eP>|XTerm(379)\\e\\\\\n"
              "answer da2: \\e[>41;379;0c\n"
              "answer colors: none\n"
              "answer decrqm-2026: \\e[?2026;0$y\n"
              "answer direct-colour: \\eP1$r0;38:2::1:2:3m\\e\\\\\n"
              "answer da1: \\e[?64;1;2;6;9;15;16;17;18;21;22;28c\n"
              "TERM: xterm\n"
              "colour: truecolor\n"
              "repeat-ascii: yes\n"
              "repeat-any: yes\n"
              "sync-output: no\n"
              "bce: yes\n"
              "charset: utf-8\n"
              "console: none\n"
              "sgr: ecma-48\n"
              "bright-background: sgr\n"
              "mouse: xterm-reports\n"
              "size: 80x25\n"
              "text-mode: 80x25\n");
    // The terminal is left as it was: main screen, modes off.
    EXPECT_TRUE(fake.waitUntil([](const VtModel& vt) { return !vt.privateMode(1049) && vt.cursorVisible(); }));
    EXPECT_TRUE(fake.unknownAfterQueries().empty());
}

// The Linux console as ssh from it shows it: TERM=linux and the console's
// DA1 answer, but no console ioctls on the pty.
TEST(TerminalReport, NamesTheConsoleByItsAnswerAndTellsItsSgr) {
    TerminalScript console{"Linux console", Repeat::None, true, "", "", "", "", "", "[?6c"};
    FakeTerminal fake(25, 80, console, false);
    const ReportRun r = runReport(&fake, "linux");
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.err;
    EXPECT_NE(r.out.find("colour: 16\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("console: none\nsgr: linux-console\nbright-background: block\n"), std::string::npos)
        << r.out;
}

TEST(TerminalReport, SaysSoWithoutATerminal) {
    const ReportRun r = runReport(nullptr);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("/dev/tty"), std::string::npos) << r.err;
}

// Nothing the report did not write itself reaches the terminal as it came:
// not a title set through TERM, nor C1 controls as bytes or as UTF-8.
TEST(TerminalReport, EscapesWhatItDidNotWriteItself) {
    TerminalScript xterm{"xterm", Repeat::Any, true, "P>|XTerm\x07\x9b" "2J\xc2\x9b" "2J", "[>41;379;0c", "",
                         "[?2026;0$y", kXtermSetting, kXtermDa1};
    FakeTerminal fake(25, 80, xterm, false);
    const ReportRun r = runReport(&fake, "xterm\x1b]0;pwned\x07\x9b" "2J\xc2\x9b" "2J\x7f\\");
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.err;
    for (char c : r.out) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7f)) << "byte " << int{b} << " in\n" << r.out;
    }
    EXPECT_NE(r.out.find("TERM: xterm\\e]0;pwned\\x07\\x9b2J\\xc2\\x9b2J\\x7f\\\\\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("answer xtversion: \\eP>|XTerm\\x07\\x9b2J\\xc2\\x9b2J\\e\\\\\n"), std::string::npos) << r.out;
}

}  // namespace
