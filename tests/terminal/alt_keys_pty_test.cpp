// What DECRQM answered decides which modes the terminal is put in: Meta and
// Alt as an ESC prefix (1036, 1039) and synchronized output (2026), each
// only where the terminal can switch it, and every way out puts the key
// modes back as they were. And the real program, on a terminal that sends
// Meta as the eighth bit, takes Alt+W then Down.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fake_terminal.h"
#include "rt/internal/terminal.h"
#include "support/scratch_dir.h"
#include "support/spawn_on_pty.h"
#include "terminal_checks.h"
#include "terminal_environment.h"

namespace {

using namespace rt;
using rt::term::Terminal;
using rt::term::TerminalEnvironment;
using testing_support::FakeTerminal;
using testing_support::ScratchDir;
using testing_support::TerminalScript;
using testing_support::VtModel;

const std::string kXtermDa1 = "[?64;1;2;6;9;15;16;17;18;21;22;28c";

TerminalScript xtermAnswering(std::string sync, std::string meta, std::string alt) {
    TerminalScript s{"xterm", TerminalScript::Repeat::Any, true, "P>|XTerm(379)", "[>41;379;0c", "", std::move(sync),
                     "P1$r0;38:2::1:2:3m", kXtermDa1};
    s.metaMode = std::move(meta);
    s.altMode = std::move(alt);
    return s;
}

TerminalEnvironment xtermEnvironment() {
    return testing_support::terminalEnvironment("xterm-256color", 256, true, {"XTERM_VERSION"});
}

// 1 set, 0 reset, -1 never touched.
int modeState(const VtModel& vt, int mode) {
    if (vt.privateMode(mode, true) && !vt.privateMode(mode, false)) return -1;
    return vt.privateMode(mode) ? 1 : 0;
}

struct Modes {
    int meta, alt, sync;
};
Modes modesOf(FakeTerminal& fake) {
    Modes m{};
    fake.waitUntil([&](const VtModel& vt) {
        m = {modeState(vt, 1036), modeState(vt, 1039), modeState(vt, 2026)};
        return true;
    });
    return m;
}

struct ModeCase {
    const char* name;
    TerminalScript script;
    int metaOn, altOn;      // while the program runs
    int metaAfter, altAfter;  // once it has gone
    bool sync;              // frames come in a synchronized update
};

const ModeCase kModeCases[] = {
    {"xterm as it comes", xtermAnswering("[?2026;0$y", "[?1036;2$y", "[?1039;2$y"), 1, 1, 0, 0, false},
    {"Meta already sent as ESC", xtermAnswering("[?2026;2$y", "[?1036;1$y", "[?1039;2$y"), 1, 1, 1, 0, true},
    {"modes not recognised", xtermAnswering("[?2026;1$y", "[?1036;0$y", "[?1039;0$y"), -1, -1, -1, -1, true},
    {"modes fixed", xtermAnswering("[?2026;3$y", "[?1036;3$y", "[?1039;4$y"), -1, -1, -1, -1, false},
    {"no DECRQM answers", xtermAnswering("", "", ""), -1, -1, -1, -1, false},
};

TEST(EscapeKeyModes, AreSetOnlyWhereKnownAndPutBackAsTheyWere) {
    for (const ModeCase& c : kModeCases) {
        SCOPED_TRACE(c.name);
        FakeTerminal fake(25, 80, c.script);
        {
            Terminal t(fake.slave(), fake.slave(), xtermEnvironment());
            t.awaitAnswers(Terminal::kAnswerWaitMs);
            EXPECT_EQ(t.capabilities().syncOutput, c.sync);
            const TextScreen frame = testing_support::sampleFrame();
            t.present(frame, CursorState{});
            EXPECT_TRUE(fake.waitUntil([&](const VtModel& vt) { return vt.rowText(3).find("Huebench") != std::string::npos; }));
            // The modes come before the frame, so they are in by now.
            const Modes on = modesOf(fake);
            EXPECT_EQ(on.meta, c.metaOn);
            EXPECT_EQ(on.alt, c.altOn);
            EXPECT_EQ(on.sync, c.sync ? 0 : -1) << "frames in a synchronized update, or not";
        }
        EXPECT_TRUE(fake.waitUntil([](const VtModel& vt) { return !vt.privateMode(1049); }));
        const Modes after = modesOf(fake);
        EXPECT_EQ(after.meta, c.metaAfter);
        EXPECT_EQ(after.alt, c.altAfter);
        for (const auto& u : fake.unknownAfterQueries()) ADD_FAILURE() << "the terminal did not follow: " << u;
    }
}

// A child that takes over the fake terminal and waits; killed or stopped
// from outside.
pid_t startTerminalChild(FakeTerminal& fake, bool suspendItself) {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // stop only the child, not the test
        {
            Terminal t(fake.slave(), fake.slave(), xtermEnvironment());
            t.awaitAnswers(Terminal::kAnswerWaitMs);
            if (suspendItself) t.suspend();
            for (;;) pause();
        }
    }
    return pid;
}

int waitFor(pid_t pid, int options) {
    int status = -1;
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(pid, &status, options | WNOHANG) == pid) return status;
        usleep(10000);
    }
    return -1;
}

TEST(EscapeKeyModes, ASignalAndASuspendPutThemBackAndResumingSetsThemAgain) {
    FakeTerminal fake(25, 80, xtermAnswering("[?2026;0$y", "[?1036;2$y", "[?1039;2$y"));
    const pid_t killed = startTerminalChild(fake, false);
    ASSERT_TRUE(fake.waitUntil([](const VtModel& vt) { return vt.privateMode(1036) && vt.privateMode(1039); }));
    kill(killed, SIGTERM);
    const int status = waitFor(killed, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(fake.waitUntil([](const VtModel& vt) {
        return !vt.privateMode(1049) && modeState(vt, 1036) == 0 && modeState(vt, 1039) == 0;
    })) << "SIGTERM leaves Meta as the eighth bit, as it found it";

    const pid_t stopped = startTerminalChild(fake, true);
    EXPECT_TRUE(WIFSTOPPED(waitFor(stopped, WUNTRACED)));
    EXPECT_TRUE(fake.waitUntil([](const VtModel& vt) { return !vt.privateMode(1049) && !vt.privateMode(1036); }));
    kill(stopped, SIGCONT);
    EXPECT_TRUE(fake.waitUntil([](const VtModel& vt) {
        return vt.privateMode(1049) && vt.privateMode(1036) && vt.privateMode(1039);
    })) << "set again after fg";
    kill(stopped, SIGKILL);
    waitFor(stopped, 0);
}

// The program itself on a pty, its own session's controlling terminal.
pid_t startProgram(FakeTerminal& fake, const std::string& dir, const char* lang) {
    std::vector<std::string> environment{"TERM=xterm-256color", "XTERM_VERSION=XTerm(379)"};
    if (lang) environment.push_back(std::string("LANG=") + lang);
    return testing_support::spawnOnPty(fake.slave(), {HUEBENCH_BINARY, {}, dir, environment});
}

bool shows(const VtModel& vt, const std::string& text) {
    for (int r = 0; r < vt.rows(); ++r)
        if (vt.rowText(r).find(text) != std::string::npos) return true;
    return false;
}

// xterm as it comes sends Alt+W as U+00F7 in a UTF-8 locale and as the
// byte F7 in any other; tmux and GNU screen inside it pass either on.
TEST(EightBitMeta, AltWThenDownChangesTheWallpaperInBothForms) {
    struct Form {
        const char* lang;
        std::string altW;
    };
    for (const Form& f : {Form{"C.UTF-8", "\xc3\xb7"}, Form{nullptr, "\xf7"}}) {
        SCOPED_TRACE(f.lang ? f.lang : "LANG unset");
        const ScratchDir dir;
        // Answered 0: the terminal keeps sending Meta as the eighth bit.
        FakeTerminal fake(25, 80, xtermAnswering("[?2026;0$y", "[?1036;0$y", "[?1039;0$y"));
        const pid_t pid = startProgram(fake, dir.path(), f.lang);
        EXPECT_TRUE(fake.waitUntil([](const VtModel& vt) { return shows(vt, "Wallpaper: Default"); }));
        fake.type(f.altW);
        fake.type("\x1b[B");
        EXPECT_TRUE(fake.waitUntil([](const VtModel& vt) { return shows(vt, "Wallpaper: Shading 1"); }));
        kill(pid, SIGTERM);
        const int status = waitFor(pid, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
}

// Where the terminal took DECSET 1036, Alt comes as ESC, and U+00F7 is
// the character ÷ again: a letter typed on a keyboard that has it presses
// no access key. Only ESC w then Down moves the wallpaper, once.
TEST(EightBitMeta, OnceMetaSendsEscTheEighthBitIsNoAlt) {
    const ScratchDir dir;
    FakeTerminal fake(25, 80, xtermAnswering("[?2026;0$y", "[?1036;2$y", "[?1039;2$y"));
    const pid_t pid = startProgram(fake, dir.path(), "C.UTF-8");
    EXPECT_TRUE(fake.waitUntil([](const VtModel& vt) { return shows(vt, "Wallpaper: Default"); }));
    fake.type("\xc3\xb7\x1b[B\x1bw\x1b[B");
    EXPECT_TRUE(fake.waitUntil([](const VtModel& vt) { return shows(vt, "Wallpaper: Shading 1"); }));
    kill(pid, SIGTERM);
    const int status = waitFor(pid, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
