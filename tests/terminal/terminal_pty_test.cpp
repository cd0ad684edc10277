#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

#include "event_text.h"
#include "pty.h"
#include "terminal_checks.h"
#include "rt/internal/terminal.h"
#include "support/vt_model.h"

namespace {

using namespace rt;
using rt::term::Capabilities;
using rt::term::ColourMode;
using rt::term::Terminal;
using testing_support::Child;
using testing_support::describe;
using testing_support::eventText;
using testing_support::expectAllModesRestored;
using testing_support::kCaps;
using testing_support::kLeftAltScreen;
using testing_support::Pty;
using testing_support::sampleFrame;
using testing_support::VtModel;

const std::string kEnteredModes = "\x1b[?2004h";

TEST(Terminal, TakesOverTheTtyAndGivesItBackAsItWas) {
    Pty pty(25, 80);
    const termios before = pty.modes();
    ASSERT_FALSE(testing_support::isRaw(before));
    {
        Terminal t(pty.slave(), pty.slave(), kCaps);
        EXPECT_TRUE(testing_support::isRaw(pty.modes()));
        VtModel vt(25, 80);
        vt.feed(pty.readUntilContains(kEnteredModes));
        for (int mode : {1049, 1000, 1002, 1006, 2004}) EXPECT_TRUE(vt.privateMode(mode)) << mode;
        EXPECT_FALSE(vt.cursorVisible());
        EXPECT_EQ(t.availableRows(), 25);
        EXPECT_EQ(t.availableColumns(), 80);
    }
    EXPECT_TRUE(testing_support::sameModes(pty.modes(), before));
    expectAllModesRestored(pty.readUntilContains(kLeftAltScreen));
}

TEST(Terminal, DeliversKeysAndMouseAndTheLoneEscape) {
    Pty pty(25, 80);
    Terminal t(pty.slave(), pty.slave(), kCaps);
    t.present(sampleFrame(), CursorState{});
    pty.type("\x1b[1;5A\x03");
    EXPECT_EQ(eventText(t), describe(KeyEvent{keyUp, shiftCtrl, 0}));
    EXPECT_EQ(eventText(t), describe(KeyEvent{keyA + 2, shiftCtrl, 0}));
    pty.type("\x1b");  // nothing follows: Esc once the short wait is over
    EXPECT_EQ(eventText(t), describe(KeyEvent{keyEscape, 0, 0}));
    // A press beyond the text screen points at nothing and is dropped; a
    // drag there is kept on the screen's edge.
    pty.type("\x1b[<0;5;3M\x1b[<0;95;3M\x1b[<32;95;30Mx");
    EXPECT_EQ(eventText(t), describe(MouseEvent{MouseAction::Press, MouseButton::Left, 2, 4, 0}));
    EXPECT_EQ(eventText(t), describe(MouseEvent{MouseAction::Drag, MouseButton::Left, 24, 79, 0}));
    EXPECT_EQ(eventText(t), describe(KeyEvent{keyA + 23, 0, 'x'}));
}

TEST(Terminal, ShowsTheFrameCentredOrTheSizeNoticeAndFollowsResizes) {
    Pty pty(20, 70);
    Terminal t(pty.slave(), pty.slave(), kCaps);
    const TextScreen frame = sampleFrame();
    t.present(frame, CursorState{});
    {
        VtModel vt(20, 70);
        vt.feed(pty.readUntilContains("Enlarge"));
        std::string all;
        for (int r = 0; r < 20; ++r) all += vt.rowText(r);
        EXPECT_NE(all.find("80 columns"), std::string::npos) << all;
    }
    pty.resize(30, 100);
    raise(SIGWINCH);  // the pty is not this process's terminal, so say it ourselves
    EXPECT_EQ(eventText(t), describe(ResizeEvent{30, 100}));
    EXPECT_EQ(t.availableRows(), 30);
    t.invalidate();
    t.present(frame, CursorState{});
    const std::string out = pty.readUntil([](const std::string& s) {
        return s.rfind("\x1b[?2026l") != std::string::npos && s.rfind("\x1b[?2026l") > s.rfind("Enlarge");
    });
    VtModel vt(30, 100);
    vt.feed(out);
    EXPECT_EQ(testing_support::compareWithFrame(vt, frame, ColourMode::Ansi16, 2, 10), "");
    for (const auto& [row, col] : {std::pair{0, 0}, std::pair{1, 50}, std::pair{27, 5}, std::pair{10, 90}})
        EXPECT_EQ(vt.cell(row, col), testing_support::VtCell{}) << "the margin in the terminal's colours";
}

TEST(Terminal, SuspendRestoresTheTtyAndResumeRepaints) {
    // Ctrl+Z as typed, and SIGTSTP sent from outside.
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "Ctrl+Z" : "SIGTSTP");
        Pty pty(25, 80);
        const termios before = pty.modes();
        Child child([&](Child& self) {
            setpgid(0, 0);  // stop only the child, not the test
            Terminal t(pty.slave(), pty.slave(), kCaps);
            t.present(sampleFrame(), CursorState{});
            self.notify('r');
            for (;;) {
                auto ev = t.waitEvent();
                if (!ev) _exit(98);
                if (std::holds_alternative<RepaintEvent>(*ev)) {
                    t.present(sampleFrame(), CursorState{});
                    self.notify('p');
                }
                if (auto* k = std::get_if<KeyEvent>(&*ev); k && k->ch == 'q') return;  // ends as the program does
            }
        });
        ASSERT_EQ(child.awaitNote(), 'r');
        pty.readUntilContains("Huebench");
        if (typed) pty.type("\x1a");
        else kill(child.pid(), SIGTSTP);

        const int stopped = child.wait(pty, true);
        ASSERT_TRUE(WIFSTOPPED(stopped));
        EXPECT_TRUE(testing_support::sameModes(pty.modes(), before));
        expectAllModesRestored(pty.readUntilContains(kLeftAltScreen));

        kill(child.pid(), SIGCONT);
        EXPECT_EQ(child.awaitNote(), 'p');
        EXPECT_TRUE(testing_support::isRaw(pty.modes()));
        pty.type("q");
        const int status = child.wait(pty);
        ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(testing_support::sameModes(pty.modes(), before));
    }
}

}  // namespace

namespace {

// Where the terminal has no alternate screen (GNU screen as it comes) nothing
// of the frames is left and the shell starts on a clean line at column 1;
// where it has one, the main screen comes back as it was.
TEST(Terminal, LeavesNoFrameBehindWithOrWithoutAnAlternateScreen) {
    for (const auto& profile : {testing_support::profiles::kXterm, testing_support::profiles::kScreen}) {
        SCOPED_TRACE(profile.name);
        Pty pty(25, 80);
        VtModel vt(25, 80, profile);
        vt.feed("$ huebench\r\n");
        {
            Terminal t(pty.slave(), pty.slave(), kCaps);
            t.present(sampleFrame(), CursorState{true, 3, 12});
        }
        vt.feed(pty.readUntilContains(kLeftAltScreen));
        if (profile.alternateScreen) {
            EXPECT_EQ(vt.rowText(0).substr(0, 11), "$ huebench ");
            EXPECT_EQ(std::pair(vt.cursorRow(), vt.cursorCol()), std::pair(1, 0));
        } else {
            for (int r = 0; r < vt.rows(); ++r)
                for (int c = 0; c < vt.columns(); ++c) ASSERT_EQ(vt.cell(r, c), testing_support::VtCell{}) << r << "," << c;
            EXPECT_EQ(std::pair(vt.cursorRow(), vt.cursorCol()), std::pair(0, 0));
        }
        EXPECT_TRUE(vt.cursorVisible());
        EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
    }
}

}  // namespace
