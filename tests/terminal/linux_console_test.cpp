#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <optional>
#include <string>
#include <unistd.h>

#include "rt/internal/gpm_mouse.h"
#include "rt/internal/linux_console.h"
#include "rt/internal/terminal_output.h"
#include "support/scratch_dir.h"
#include "support/table_test.h"
#include "support/vt_model.h"
#include "pty.h"

namespace {

using namespace rt;
using rt::term::Capabilities;
using rt::term::ConsoleKind;
using rt::term::Pen;
using testing_support::ScratchDir;
using testing_support::TestCase;
using testing_support::VtColour;
using testing_support::VtModel;
namespace profiles = testing_support::profiles;

Capabilities console(bool framebuffer) {
    return {.eraseInBackground = true, .brightBackgroundAsBlock = !framebuffer, .linuxConsoleSgr = true,
            .brightBackgroundByBlink = framebuffer};
}

std::string sgr(Pen& pen, std::optional<Colour> fore, std::optional<Colour> back, const Capabilities& caps) {
    std::string params;
    return term::penChange(pen, fore, back, caps, params) ? "\x1b[" + params + "m" : "";
}

// From every pen the console can be left with (and from none known) to
// every colour pair, the console's own SGR shows exactly what was meant:
// on the framebuffer console all sixteen backgrounds, on VGA text the
// dark half of each; and the pen knows what the console shows.
TEST(ConsoleSgr, ShowsEveryColourPairFromEveryPen) {
    for (const bool framebuffer : {false, true}) {
        SCOPED_TRACE(framebuffer ? "framebuffer" : "VGA text");
        const Capabilities caps = console(framebuffer);
        for (int from = -1; from < 256; ++from) {
            VtModel start(1, 2, framebuffer ? profiles::kLinuxFramebuffer : profiles::kLinuxConsole);
            Pen startPen;
            if (from >= 0)
                start.feed(sgr(startPen, Attr::ofByte(static_cast<uint8_t>(from)).fore(),
                               Attr::ofByte(static_cast<uint8_t>(from)).back(), caps));
            for (int to = 0; to < 256; ++to) {
                const Attr want = Attr::ofByte(static_cast<uint8_t>(to));
                VtModel vt = start;
                Pen pen = startPen;
                vt.feed(sgr(pen, want.fore(), want.back(), caps) + "x");
                const int back = term::ansiIndex(want.back()) % (framebuffer ? 16 : 8);
                const VtColour fore{VtColour::Ansi, static_cast<uint32_t>(term::ansiIndex(want.fore()))};
                ASSERT_EQ(vt.cell(0, 0).fore, fore) << "from " << from << " to " << to;
                ASSERT_EQ(vt.cell(0, 0).back, (VtColour{VtColour::Ansi, static_cast<uint32_t>(back)}))
                    << "from " << from << " to " << to;
                ASSERT_EQ(pen.fore, want.fore());
                ASSERT_TRUE(vt.unknown().empty()) << vt.unknown().front();
            }
        }
    }
}

// The fewest bytes: the console's own bright forms, a reset (as an omitted
// parameter) where it is shorter than SGR 22, the blink bit alone where
// only it changes, nothing where the console would show the same.
TEST(ConsoleSgr, SendsTheFewestBytesForEachChange) {
    struct Change {
        bool framebuffer;
        std::optional<Attr> from;
        int fore;  // -1: a blank, whose text colour is not seen
        int back;
    };
    const TestCase<Change, std::string> rows[] = {
        {"bright text from nothing known", {false, std::nullopt, 15, 0}, "\x1b[97;40m"},
        {"dark text from nothing known", {false, std::nullopt, 0, 7}, "\x1b[;30;47m"},
        {"dark on another background after bright", {false, Attr(15, 0), 0, 7}, "\x1b[;30;47m"},
        {"dark after bright, same background", {false, Attr(15, 1), 7, 1}, "\x1b[22;37m"},
        {"bright after dark", {false, Attr(0, 7), 14, 7}, "\x1b[93m"},
        {"a bright background on the framebuffer", {true, Attr(0, 7), 0, 15}, "\x1b[5m"},
        {"back to the dark one", {true, Attr(0, 15), 0, 7}, "\x1b[25m"},
        {"a bright background behind a blank", {true, Attr(0, 7), -1, 9}, "\x1b[44;5m"},
        {"a bright background on VGA text shows dark", {false, Attr(0, 7), 0, 15}, ""},
    };
    testing_support::forEachCase(rows, [](const auto& row) {
        const Change& c = row.input;
        Pen pen;
        if (c.from) pen = Pen{c.from->fore(), c.from->back()};
        const auto fore = c.fore < 0 ? std::nullopt : std::optional(Colour::checked(static_cast<int16_t>(c.fore)));
        EXPECT_EQ(sgr(pen, fore, Colour::checked(static_cast<int16_t>(c.back)), console(c.framebuffer)), row.expected);
    });
}

TEST(LinuxConsole, TellsTheDriverFromTheBoundVtconsoles) {
    using Bound = std::vector<std::pair<std::string, std::string>>;  // name, bind
    const TestCase<Bound, ConsoleKind> rows[] = {
        {"framebuffer", {{"(S) dummy device", "0"}, {"(M) frame buffer device", "1"}}, ConsoleKind::Framebuffer},
        {"VGA text", {{"(S) VGA+", "1"}}, ConsoleKind::VgaText},
        {"VGA text, framebuffer unbound", {{"(S) VGA+", "1"}, {"(M) frame buffer device", "0"}},
         ConsoleKind::VgaText},
        {"only the dummy", {{"(S) dummy device", "1"}}, ConsoleKind::Other},
        {"no vtconsole at all", {}, ConsoleKind::Other},
    };
    testing_support::forEachCase(rows, [](const auto& row) {
        ScratchDir sys;
        int n = 0;
        for (const auto& [name, bind] : row.input) {
            const auto dir = std::filesystem::path(sys.path()) / "class/vtconsole" / ("vtcon" + std::to_string(n++));
            std::filesystem::create_directories(dir);
            std::ofstream(dir / "name") << name << "\n";
            std::ofstream(dir / "bind") << bind << "\n";
        }
        EXPECT_EQ(term::consoleDriver(sys.path()), row.expected);
    });
}

// A pty is no console: neither the keyboard ioctl nor the shift state answers.
TEST(LinuxConsole, IsNoneOnAPty) {
    testing_support::Pty pty(25, 80);
    EXPECT_FALSE(term::isVirtualConsole(pty.slave()));
    EXPECT_EQ(term::linuxConsoleOf(pty.slave()), ConsoleKind::None);
    EXPECT_EQ(term::consoleShiftState(pty.slave()), std::nullopt);
}

TEST(ConsoleShift, TakesShiftCtrlAndAltFromTheConsolesState) {
    // Bits: 0 Shift, 1 AltGr, 2 Ctrl, 3 Alt, 4-7 the left and right halves.
    const TestCase<int, int16_t> rows[] = {
        {0, shiftNone},
        {1, shiftShift},
        {1 | 1 << 4, shiftShift},
        {4, shiftCtrl},
        {8, shiftAlt},
        {2, shiftNone},  // AltGr alone types characters, it is no Alt
        {1 | 4 | 8, shiftShift | shiftCtrl | shiftAlt},
    };
    testing_support::expectEachCase(rows, term::shiftOfConsoleState);
}

// What the console sent, with the shift keys held, means what xterm would
// have sent: Shift+Tab, Ctrl+F4, Alt+Down, modified arrows and F-keys;
// characters and keys that came with modifiers of their own stay.
TEST(ConsoleShift, GivesTheKeysTheirModifiersAsXtermWould) {
    struct Held {
        KeyEvent key;
        int16_t held;
    };
    const TestCase<Held, KeyEvent> rows[] = {
        {"Shift+Tab", {{keyTab, 0, 0}, shiftShift}, {keyTab, shiftShift, 0}},
        {"Ctrl+Tab is Tab", {{keyTab, 0, 0}, shiftCtrl}, {keyTab, 0, 0}},
        {"Alt+Tab came as ESC Tab", {{keyTab, shiftAlt, 0}, shiftAlt | shiftShift}, {keyTab, shiftAlt, 0}},
        {"Ctrl+F4", {{keyF4, 0, 0}, shiftCtrl}, {keyF4, shiftCtrl, 0}},
        {"Alt+Down", {{keyDown, 0, 0}, shiftAlt}, {keyDown, shiftAlt, 0}},
        {"Shift+Ctrl+Left", {{keyLeft, 0, 0}, shiftShift | shiftCtrl}, {keyLeft, shiftShift | shiftCtrl, 0}},
        {"Ctrl+Home", {{keyHome, 0, 0}, shiftCtrl}, {keyHome, shiftCtrl, 0}},
        {"Shift+Delete", {{keyDelete, 0, 0}, shiftShift}, {keyDelete, shiftShift, 0}},
        {"Ctrl+F12", {{keyF1 + 11, 0, 0}, shiftCtrl}, {keyF1 + 11, shiftCtrl, 0}},
        {"an arrow with nothing held", {{keyUp, 0, 0}, 0}, {keyUp, 0, 0}},
        {"A typed with Shift", {{keyA, shiftShift, 'A'}, shiftShift}, {keyA, shiftShift, 'A'}},
        {"Ctrl+C", {{keyA + 2, shiftCtrl, 0}, shiftCtrl}, {keyA + 2, shiftCtrl, 0}},
        {"Enter", {{keyEnter, 0, 0}, shiftShift}, {keyEnter, 0, 0}},
        {"Alt+E came as ESC e", {{keyA + 4, shiftAlt, 'e'}, shiftAlt}, {keyA + 4, shiftAlt, 'e'}},
    };
    testing_support::forEachCase(rows, [](const auto& row) {
        EXPECT_EQ(term::withConsoleShift(row.input.key, row.input.held), row.expected);
    });
}

// The console is asked for its shift state only at keys that can take it:
// exactly those some shift state changes, over every key code, with and
// without a character and modifiers of its own.
TEST(ConsoleShift, IsAskedForExactlyAtTheKeysItChanges) {
    const int everyHeld[] = {shiftShift, shiftCtrl, shiftAlt, shiftShift | shiftCtrl | shiftAlt};
    for (int code = 0; code < 512; ++code)
        for (const int ch : {0, int{'x'}})
            for (const int own : {0, int{shiftShift}, int{shiftAlt}}) {
                const KeyEvent key{static_cast<int16_t>(code), static_cast<int16_t>(own), static_cast<uint8_t>(ch)};
                bool changed = false;
                for (const int held : everyHeld)
                    changed = changed || !(term::withConsoleShift(key, static_cast<int16_t>(held)) == key);
                EXPECT_EQ(term::takesConsoleShift(key), changed)
                    << "code " << code << ", char " << ch << ", shift " << own;
            }
}

}  // namespace

namespace {

using rt::term::GpmReport;
using rt::term::GpmTranslator;

MouseEvent mouse(MouseAction a, MouseButton b, int row, int col, int16_t shift = 0) { return {a, b, row, col, shift}; }

// gpm's reports, in the order its daemon sends them, as the events xterm's
// button and drag reports give: one press and one release per button, the
// button in each drag, the wheel, modifiers; moves without a button and
// releases of buttons never pressed say nothing.
TEST(GpmMouse, GivesTheEventsXtermsReportsWould) {
    constexpr int kL = GpmReport::kLeft, kR = GpmReport::kRight, kMove = GpmReport::kMove,
                  kDrag = GpmReport::kDrag, kDown = GpmReport::kDown, kUp = GpmReport::kUp;
    using Reports = std::vector<GpmReport>;
    const TestCase<Reports, std::vector<MouseEvent>> rows[] = {
        {"a click", {{kDown | 16, kL, 10, 5}, {kUp | 16, kL, 10, 5}},
         {mouse(MouseAction::Press, MouseButton::Left, 4, 9), mouse(MouseAction::Release, MouseButton::Left, 4, 9)}},
        {"dragging the title bar",
         {{kDown, kL, 30, 3}, {kDrag, kL, 31, 3}, {kDrag, kL, 33, 4}, {kUp, kL, 33, 4}},
         {mouse(MouseAction::Press, MouseButton::Left, 2, 29), mouse(MouseAction::Drag, MouseButton::Left, 2, 30),
          mouse(MouseAction::Drag, MouseButton::Left, 3, 32), mouse(MouseAction::Release, MouseButton::Left, 3, 32)}},
        {"a second button while the first is held",
         {{kDown, kL, 1, 1}, {kDown, kL | kR, 1, 1}, {kUp, kR, 1, 1}, {kUp, kL, 1, 1}},
         {mouse(MouseAction::Press, MouseButton::Left, 0, 0), mouse(MouseAction::Press, MouseButton::Right, 0, 0),
          mouse(MouseAction::Release, MouseButton::Right, 0, 0), mouse(MouseAction::Release, MouseButton::Left, 0, 0)}},
        {"the wheel, both ways", {{kMove, 0, 20, 8, 1}, {kMove, 0, 20, 8, -1}},
         {mouse(MouseAction::WheelUp, MouseButton::None, 7, 19), mouse(MouseAction::WheelDown, MouseButton::None, 7, 19)}},
        {"moves and a stray release", {{kMove, 0, 2, 2}, {kMove, 0, 3, 2}, {kUp, kL, 3, 2}}, {}},
        {"Shift and Ctrl held", {{kDown, kL, 2, 2, 0, 1 | 4}},
         {mouse(MouseAction::Press, MouseButton::Left, 1, 1, shiftShift | shiftCtrl)}},
    };
    testing_support::forEachCase(rows, [](const auto& row) {
        GpmTranslator t;
        std::vector<MouseEvent> got;
        for (const GpmReport& r : row.input) t.translate(r, got);
        EXPECT_EQ(got, row.expected);
    });
}

// Where no daemon runs (as here), the program stays with the keyboard:
// nothing opened, nothing said.
TEST(GpmMouse, StaysClosedWithoutADaemon) {
    struct stat st {};
    if (stat("/dev/gpmctl", &st) == 0) GTEST_SKIP() << "a gpm daemon's socket is here";
    rt::term::GpmMouse gpm;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gpm.open());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(gpm.fd(), -1);
}

}  // namespace
