// A terminal larger than the text screen shows it centred; one smaller
// shows a view of its size onto it, scrolled to keep what matters in view;
// one too small for even the active window shows the size notice, and then
// nothing but the way out and suspend reach the program.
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


TextScreen patternFrame(Attr attr) {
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
                      static_cast<uint8_t>(rng()), Attr::ofByte(static_cast<uint8_t>(rng())));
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

// The frame cell that shows in the terminal's top-left corner, found by a
// click there.
std::pair<int, int> viewCorner(Terminal& t, Pty& pty) {
    pty.type("\x1b[<0;1;1M");
    for (;;) {
        auto ev = t.waitEvent();
        if (!ev) return {-1, -1};
        if (const auto* m = std::get_if<MouseEvent>(&*ev)) return {m->row, m->col};
    }
}

// One terminal of 10x40 onto a 25x80 frame, presented step after step: the
// view moves only when it must, and as little as it must, to show the popup,
// then the focused control, then the cursor, then as much of the window as
// fits, or the icon.
TEST(ViewOfALargerFrame, ScrollsOnlyAsFarAsWhatMattersMostNeeds) {
    struct Step {
        const char* what;
        KeepInView keep;
        CursorState cursor;
        int row, col;  // the frame cell in the terminal's top left after it
    };
    const Rect kLeast{0, 0, 6, 20};  // what the window's largest popup needs
    const Step steps[] = {
        {"the window already in view", {.window = Rect{2, 5, 7, 30}}, {}, 0, 0},
        {"moved down and right: just far enough", {.window = Rect{5, 12, 8, 32}}, {}, 3, 4},
        {"back up a little: still in view, no scroll", {.window = Rect{4, 10, 6, 30}}, {}, 3, 4},
        {"a popup below it wins", {.popup = Rect{12, 10, 6, 20}, .window = Rect{3, 10, 10, 30}}, {}, 8, 4},
        {"the popup closed: back to the window", {.window = Rect{3, 10, 10, 30}}, {}, 3, 4},
        {"the cursor, where the window leaves room", {.window = Rect{6, 10, 4, 30}}, {true, 14, 20}, 5, 4},
        {"a window taller than the view: as much of it as fits", {.window = Rect{2, 10, 16, 30}, .least = kLeast},
         {}, 5, 4},
        {"the focused control in it, near its bottom",
         {.focus = Rect{14, 12, 3, 11}, .window = Rect{2, 10, 16, 30}, .least = kLeast}, {}, 7, 4},
        {"the focus moves up: the view follows",
         {.focus = Rect{3, 12, 8, 23}, .window = Rect{2, 10, 16, 30}, .least = kLeast}, {}, 3, 4},
        {"a focused control taller than the view: the cursor in it",
         {.focus = Rect{2, 12, 14, 20}, .window = Rect{2, 10, 16, 30}, .least = kLeast}, {true, 13, 15}, 4, 4},
        {"the cursor comes before the window", {.window = Rect{0, 10, 9, 30}}, {true, 20, 20}, 11, 4},
        {"a window too tall for the view, with less required: not the notice",
         {.window = Rect{0, 0, 25, 80}, .least = kLeast}, {}, 11, 4},
        {"an icon at the bottom right", {.icon = Rect{20, 66, 4, 12}}, {}, 14, 38},
    };
    Pty pty(10, 40);
    Terminal t(pty.slave(), pty.slave(), kCaps);
    TextScreen frame = patternFrame(makeAttr(7, 1));
    for (int r = 0; r < 25; ++r) frame.putText(r, 0, std::to_string(r), makeAttr(15, 4));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        t.keepInView(step.keep);
        t.present(frame, step.cursor);
        EXPECT_EQ(viewCorner(t, pty), std::pair(step.row, step.col));
    }
    // What shows, after all those scrolls, is that part of the frame, with
    // the cursor where it stands in it.
    t.keepInView({.window = Rect{10, 30, 8, 40}});
    t.present(frame, CursorState{true, 12, 35});
    TextScreen part(40, 10);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 40; ++c) part.at(r, c) = frame.at(10 + r, 30 + c);
    std::string diff;
    bool cursorThere = false;
    pty.readUntil([&](const std::string& out) {
        VtModel vt(10, 40);
        vt.feed(out);
        diff = compareWithFrame(vt, part, ColourMode::Ansi16);
        cursorThere = vt.cursorVisible() && vt.cursorRow() == 2 && vt.cursorCol() == 5;
        return diff.empty() && cursorThere;
    });
    EXPECT_EQ(diff, "");
    EXPECT_TRUE(cursorThere);
    EXPECT_EQ(viewCorner(t, pty), std::pair(10, 30));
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
