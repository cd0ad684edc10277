// A terminal larger than the text screen shows it centred; one smaller
// shows the size notice, and then nothing but the way out and suspend
// reach the program.
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>

#include "event_text.h"
#include "pty.h"
#include "terminal_checks.h"
#include "rt/cp437.h"
#include "rt/internal/terminal.h"
#include "support/vt_model.h"

namespace {

using namespace rt;
using rt::term::Capabilities;
using rt::term::ColourMode;
using rt::term::Presenter;
using rt::term::Terminal;
using testing_support::Child;
using testing_support::compareWithFrame;
using testing_support::describe;
using testing_support::kCaps;
using testing_support::Pty;
using testing_support::VtCell;
using testing_support::VtModel;


TextScreen patternFrame(uint8_t attr) {
    TextScreen s(kScreenColumns, 25);
    s.fill(0, 0, 25, kScreenColumns, cp437::kLightShade, attr);
    s.putText(3, 10, "Huebench", makeAttr(15, 0));
    return s;
}

std::string marginDifference(const VtModel& vt, int originRow, int originCol, const TextScreen& frame) {
    for (int r = 0; r < vt.rows(); ++r)
        for (int c = 0; c < vt.columns(); ++c)
            if (!frame.contains(r - originRow, c - originCol) && !(vt.cell(r, c) == VtCell{}))
                return "margin cell " + std::to_string(r) + "," + std::to_string(c) + " was drawn on";
    return "";
}

// Edits that start in the first column and on the next row test the moves
// a frame at the terminal's left edge may take and a centred one may not.
TEST(CentredFrame, EveryDiffLandsAtTheOriginAndTheMarginKeepsTheTerminalsColours) {
    struct Place {
        int rows, columns, originRow, originCol;
    };
    // Erasing in the current background must stay out of the margin too.
    const Capabilities plain{ColourMode::Palette256, true, true};
    const Capabilities erasing{ColourMode::Palette256, true, true, false, true};
    for (const Place place : {Place{25, 80, 0, 0}, Place{25, 81, 0, 1}, Place{31, 100, 3, 10}, Place{31, 80, 3, 0}})
    for (const Capabilities& caps : {plain, erasing}) {
        SCOPED_TRACE(std::to_string(place.rows) + "x" + std::to_string(place.columns) +
                     (caps.eraseInBackground ? " erasing" : ""));
        Presenter p(caps);
        p.setTerminalSize(place.rows, place.columns);
        p.setOrigin(place.originRow, place.originCol);
        VtModel vt(place.rows, place.columns);
        vt.scribble();
        TextScreen shown = patternFrame(makeAttr(7, 1));
        vt.feed(p.encode(nullptr, shown, CursorState{}));
        std::mt19937 rng(5);
        for (int step = 0; step < 200; ++step) {
            TextScreen next = shown;
            const int r = static_cast<int>(rng() % 25), c = rng() % 3 ? 0 : static_cast<int>(rng() % 80);
            next.fill(r, c, 1 + static_cast<int>(rng() % 3), 1 + static_cast<int>(rng() % 80),
                      static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
            const CursorState cursor{rng() % 2 == 0, static_cast<int>(rng() % 25), static_cast<int>(rng() % 80)};
            vt.feed(p.encode(&shown, next, cursor));
            ASSERT_EQ(compareWithFrame(vt, next, ColourMode::Palette256, place.originRow, place.originCol), "")
                << "step " << step;
            ASSERT_EQ(marginDifference(vt, place.originRow, place.originCol, next), "") << "step " << step;
            if (cursor.visible) {
                ASSERT_EQ(std::pair(vt.cursorRow(), vt.cursorCol()),
                          std::pair(place.originRow + cursor.row, place.originCol + cursor.col));
            }
            shown = next;
        }
    }
}

TEST(CentredFrame, MouseCellsAreTheScreensAndTheMarginPointsAtNothing) {
    Pty pty(31, 100);
    Terminal t(pty.slave(), pty.slave(), kCaps);
    t.present(patternFrame(makeAttr(7, 1)), CursorState{});
    // Terminal cells count from 1; the screen's first cell is the terminal's 4;11.
    pty.type("\x1b[<0;9;5M\x1b[<0;11;4M\x1b[<32;5;40M\x1b[<0;95;4m");
    const auto next = [&] { return describe(*t.waitEvent()); };
    EXPECT_EQ(next(), describe(MouseEvent{MouseAction::Press, MouseButton::Left, 0, 0, 0}));
    EXPECT_EQ(next(), describe(MouseEvent{MouseAction::Drag, MouseButton::Left, 24, 0, 0})) << "kept on the edge";
    EXPECT_EQ(next(), describe(MouseEvent{MouseAction::Release, MouseButton::Left, 0, 79, 0}));
}

TEST(SizeNotice, CtrlZStillSuspendsAndCtrlCEndsTheProgramAsAnInterruptDoes) {
    Pty pty(20, 70);
    const termios before = pty.modes();
    Child child([&](Child& self) {
        setpgid(0, 0);  // stop only the child, not the test
        Terminal t(pty.slave(), pty.slave(), kCaps);
        t.present(patternFrame(makeAttr(7, 1)), CursorState{});
        self.notify('r');
        for (;;) {
            auto ev = t.waitEvent();
            if (!ev) _exit(98);
            if (std::holds_alternative<KeyEvent>(*ev)) _exit(97);  // a key reached the program
            t.present(patternFrame(makeAttr(7, 1)), CursorState{});
        }
    });
    ASSERT_EQ(child.awaitNote(), 'r');
    pty.readUntilContains("Enlarge");
    pty.type("\x1b[1;5Sy\x1a");
    ASSERT_TRUE(WIFSTOPPED(child.wait(pty, true)));
    kill(child.pid(), SIGCONT);
    pty.readUntil([](const std::string& s) { return s.rfind("Enlarge") != s.find("Enlarge"); });
    pty.type("\x03");
    const int status = child.wait(pty);
    // Killed by SIGINT, or (by an older handler) exited with 128 + SIGINT:
    // either way the shell reports 130.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT))
        << "wait status " << status;
    EXPECT_TRUE(testing_support::sameModes(pty.modes(), before));
}

}  // namespace
