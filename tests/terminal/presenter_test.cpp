#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "rt/cp437.h"
#include "rt/internal/terminal_output.h"
#include "rt/internal/terminal_probe.h"
#include "support/program_session.h"
#include "support/scoped_env.h"
#include "support/table_test.h"
#include "support/vt_model.h"

namespace {

using namespace rt;
using rt::term::Capabilities;
using rt::term::ColourMode;
using rt::term::Presenter;
using testing_support::compareWithFrame;
using testing_support::VtModel;

const CursorState kNoCursor{};

// A screen like the program's: a patterned desktop, a window with a frame,
// a title bar, text in a few colours.
TextScreen desktopFrame(int rows = 25, int columns = kScreenColumns) {
    TextScreen s(columns, rows);
    s.fill(0, 0, rows, columns, cp437::kLightShade, makeAttr(7, 1));
    s.fill(5, 20, 12, 40, ' ', makeAttr(0, 7));
    s.fill(5, 20, 1, 40, ' ', makeAttr(15, 0));
    s.putText(5, 34, "Huebench", makeAttr(15, 0));
    s.put(6, 20, cp437::kTopLeft, makeAttr(0, 7));
    s.fill(6, 21, 1, 38, cp437::kHorizontal, makeAttr(0, 7));
    s.putText(8, 24, "Screen element:", makeAttr(0, 7));
    s.put(8, 24, 'S', makeAttr(15, 7));
    for (const Colour c : kAllColours) s.fill(12, 22 + 2 * c.index(), 2, 2, ' ', makeAttr(0, c));
    return s;
}

}  // namespace

namespace rt::term {
// Names the terminal kinds in test names and failure messages.
std::string describeCaps(const Capabilities& caps) {
    const char* names[] = {"16 colours", "256 colours", "24-bit colour"};
    return std::string(names[static_cast<int>(caps.colour)]) + (caps.repeat ? ", repeat" : "") +
           (caps.repeatAny ? " any" : "") + (caps.syncOutput ? "" : ", no sync") +
           (caps.eraseInBackground ? ", bce" : "") + (caps.brightBackgroundAsBlock ? ", blocks" : "") +
           (caps.utf8 ? "" : ", 7-bit") + (caps.repeatLineDrawing ? ", repeat DEC" : "") +
           (caps.linuxConsoleSgr ? ", console SGR" : "") + (caps.brightBackgroundByBlink ? " with blink" : "");
}
void PrintTo(const Capabilities& caps, std::ostream* os) { *os << describeCaps(caps); }
}  // namespace rt::term

namespace {

namespace profiles = testing_support::profiles;
using testing_support::VtProfile;

// A terminal as the presenter is told it is, and as it really draws.
struct Terminal {
    Capabilities caps;
    VtProfile profile;
};
void PrintTo(const Terminal& t, std::ostream* os) { *os << t.profile.name << ": " << term::describeCaps(t.caps); }

const Terminal kTerminals[] = {
    {{.colour = ColourMode::TrueColour, .repeat = true, .repeatAny = true, .eraseInBackground = true},
     profiles::kXterm},
    {{.colour = ColourMode::Palette256, .repeat = true, .eraseInBackground = true}, profiles::kTmux},
    {{.colour = ColourMode::Palette256, .syncOutput = true, .eraseInBackground = true}, profiles::kUrxvt},
    {{.colour = ColourMode::Palette256}, profiles::kScreen},
    {{.eraseInBackground = true, .brightBackgroundAsBlock = true, .linuxConsoleSgr = true}, profiles::kLinuxConsole},
    {{.eraseInBackground = true, .linuxConsoleSgr = true, .brightBackgroundByBlink = true},
     profiles::kLinuxFramebuffer},
    {{.syncOutput = true}, profiles::kXterm},  // nothing known: today's defaults
    // Where the locale is not UTF-8: only seven-bit bytes.
    {{.colour = ColourMode::TrueColour,
      .repeat = true,
      .eraseInBackground = true,
      .utf8 = false,
      .repeatLineDrawing = true},
     profiles::kXtermLatin1},
    {{.syncOutput = true, .utf8 = false}, testing_support::profiles::latin1(profiles::kScreen)},
};

// Where the terminal does not decode UTF-8, nothing above 0x7F is sent.
std::string eightBitBytes(const Capabilities& caps, std::string_view bytes) {
    if (caps.utf8) return {};
    std::string found;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) found += c;
    return found;
}

bool isBlank(uint8_t ch) { return cp437::toUtf8(ch) == " "; }

class PresenterModes : public ::testing::TestWithParam<Terminal> {};

TEST_P(PresenterModes, AFullRepaintShowsEveryCellAndClearsTheRest) {
    Presenter p(GetParam().caps);
    const TextScreen frame = desktopFrame();
    VtModel vt(30, 100, GetParam().profile);
    vt.scribble();
    const std::string bytes(p.encode(nullptr, frame, kNoCursor));
    EXPECT_EQ(eightBitBytes(GetParam().caps, bytes), "");
    vt.feed(bytes);
    EXPECT_EQ(compareWithFrame(vt, frame, GetParam().caps.colour), "");
    for (int r = 0; r < vt.rows(); ++r)
        for (int c = 0; c < vt.columns(); ++c)
            if (!frame.contains(r, c)) {
                ASSERT_EQ(vt.cell(r, c), vt.erasedCell()) << r << "," << c;
            }
    EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
    EXPECT_EQ(vt.repeatsIgnored(), 0);
    EXPECT_FALSE(vt.privateMode(2026));
    EXPECT_FALSE(vt.cursorVisible());
}

// Random edits of a frame `columns` wide, each frame's bytes fed to the
// terminal, which must then show it exactly.
void expectEveryDiffShowsTheNextFrame(const Terminal& t, int columns, int steps) {
    Presenter p(t.caps);
    p.setTerminalSize(25, columns);  // so that the ends of rows and of the screen can be erased
    std::mt19937 rng(11);
    TextScreen shown = desktopFrame(25, columns);
    VtModel vt(25, columns, t.profile);
    vt.feed(p.encode(nullptr, shown, kNoCursor));
    for (int step = 0; step < steps; ++step) {
        TextScreen next = shown;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const auto across = static_cast<unsigned>(columns);
            const int r = static_cast<int>(rng() % 25), c = static_cast<int>(rng() % across);
            const int h = 1 + static_cast<int>(rng() % 6), w = 1 + static_cast<int>(rng() % across);
            auto byte = static_cast<uint8_t>(rng());
            const int pick = static_cast<int>(rng() % 3);
            const auto ch = static_cast<uint8_t>(pick == 0 ? cp437::kLightShade : pick == 1 ? ' ' : rng());
            // Where bright backgrounds show dark only a blank can be on one.
            if (t.profile.brightBackgroundDark && !isBlank(ch)) byte &= 0x7F;
            const Attr attr = Attr::ofByte(byte);
            if (rng() % 2) next.fill(r, c, h, w, ch, attr);
            else next.put(r, c, ch, attr);
        }
        CursorState cursor;
        if (rng() % 3 == 0)
            cursor = {true, static_cast<int>(rng() % 25), static_cast<int>(rng() % static_cast<unsigned>(columns))};
        const std::string bytes(p.encode(&shown, next, cursor));
        ASSERT_EQ(eightBitBytes(t.caps, bytes), "") << "step " << step;
        vt.feed(bytes);
        ASSERT_EQ(compareWithFrame(vt, next, t.caps.colour), "") << "step " << step;
        ASSERT_EQ(vt.cursorVisible(), cursor.visible) << "step " << step;
        if (cursor.visible) {
            ASSERT_EQ(std::pair(vt.cursorRow(), vt.cursorCol()), std::pair(cursor.row, cursor.col));
        }
        ASSERT_TRUE(vt.unknown().empty()) << vt.unknown().front() << " at step " << step;
        ASSERT_EQ(vt.repeatsIgnored(), 0) << "step " << step;
        ASSERT_FALSE(vt.privateMode(2026));
        shown = next;
    }
}

TEST_P(PresenterModes, EveryDiffTurnsTheShownFrameIntoTheNextOne) {
    expectEveryDiffShowsTheNextFrame(GetParam(), 80, 300);
}

// Rows are scanned a word of cells at a time: rows whose ends fall inside a
// word must come out exact too.
TEST_P(PresenterModes, SoDoesEveryDiffOfRowsOfOtherWidths) {
    for (const int columns : {77, 78, 79}) {
        SCOPED_TRACE(columns);
        expectEveryDiffShowsTheNextFrame(GetParam(), columns, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PresenterModes, ::testing::ValuesIn(kTerminals), [](const auto& p) {
    std::string n = std::string(p.param.profile.name) + " " + term::describeCaps(p.param.caps);
    for (auto& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// Blank runs in the middle of a row, at its end, and at the end of the
// screen, on every kind of terminal: erased in one go only where an erase
// leaves the current background, and only cheaper than printing them.
TEST(Presenter, ErasesBlankRunsOnlyWhereAnEraseKeepsTheBackground) {
    TextScreen before(80, 25);
    before.fill(0, 0, 25, 80, cp437::kLightShade, makeAttr(7, 1));
    TextScreen after = before;
    after.fill(3, 10, 1, 30, ' ', makeAttr(0, 7));   // a run inside the row
    after.fill(5, 50, 1, 30, ' ', makeAttr(0, 3));   // the end of the row
    after.fill(20, 40, 5, 40, ' ', makeAttr(0, 4));  // the end of the screen...
    after.fill(21, 0, 4, 40, ' ', makeAttr(15, 4));  // ...whatever the blanks' text colour
    for (const Terminal& t : kTerminals) {
        SCOPED_TRACE(t.profile.name);
        // The terminal's size unknown, just the frame's, or larger (the rest of it must stay untouched).
        for (auto [rows, columns] : {std::pair(0, 0), std::pair(25, 80), std::pair(30, 100)}) {
            Presenter p(t.caps);
            p.setTerminalSize(rows, columns);
            VtModel vt(std::max(rows, 25), std::max(columns, 80), t.profile);
            vt.feed(p.encode(nullptr, before, kNoCursor));
            const std::string bytes(p.encode(&before, after, kNoCursor));
            vt.feed(bytes);
            EXPECT_EQ(compareWithFrame(vt, after, t.caps.colour), "");
            EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
            for (int r = 0; r < vt.rows(); ++r)
                for (int c = 0; c < vt.columns(); ++c)
                    if (!after.contains(r, c)) {
                        ASSERT_EQ(vt.cell(r, c), vt.erasedCell()) << r << "," << c;
                    }
            const bool erased = bytes.find('X') != std::string::npos || bytes.find('K') != std::string::npos ||
                                bytes.find('J') != std::string::npos;
            EXPECT_EQ(erased, t.caps.eraseInBackground);
            if (t.caps.eraseInBackground && rows == 25) {
                EXPECT_NE(bytes.find("\x1b[K"), std::string::npos);
                EXPECT_NE(bytes.find("\x1b[J"), std::string::npos);
                EXPECT_LT(bytes.size(), 100u);
            }
        }
    }
}

// The Linux console shows SGR 100-107 as the dark backgrounds: the bright
// swatches would vanish.
TEST(Presenter, DrawsABlankOnABrightBackgroundAsABlockWhereThoseShowDark) {
    TextScreen frame(80, 25);
    for (const Colour c : kAllColours) frame.fill(12, 2 * c.index(), 2, 2, ' ', makeAttr(0, c));
    frame.putText(14, 0, "Text", makeAttr(15, 1));
    for (bool blocks : {false, true}) {
        Presenter p(Capabilities{.eraseInBackground = true, .brightBackgroundAsBlock = blocks, .linuxConsoleSgr = true});
        VtModel vt(25, 80, profiles::kLinuxConsole);
        vt.feed(p.encode(nullptr, frame, kNoCursor));
        EXPECT_EQ(compareWithFrame(vt, frame, ColourMode::Ansi16).empty(), blocks);
        EXPECT_EQ(vt.rowText(12).substr(0, 16), std::string(16, ' '));  // the dark ones stay blanks
        if (blocks) {
            EXPECT_EQ(vt.rowText(12).substr(16, 8 * 2 * 3), "████████████████");
        }
    }
}

TEST(Presenter, RepaintsWholeWhenTheColourModeChanges) {
    Presenter p(Capabilities{.repeat = true, .syncOutput = true});
    const TextScreen frame = desktopFrame();
    VtModel vt(25, 80);
    vt.feed(p.encode(nullptr, frame, kNoCursor));
    Capabilities better = p.capabilities();
    better.colour = ColourMode::TrueColour;
    p.setCapabilities(better);
    vt.feed(p.encode(&frame, frame, kNoCursor));
    EXPECT_EQ(compareWithFrame(vt, frame, ColourMode::TrueColour), "");
    better.repeatAny = true;  // drawn the same: no cells to send
    p.setCapabilities(better);
    EXPECT_EQ(p.encode(&frame, frame, kNoCursor), "\x1b[?25l");
    better.utf8 = false;  // other characters: all of it again
    p.setCapabilities(better);
    vt.decodeUtf8(false);
    vt.feed(p.encode(&frame, frame, kNoCursor));
    EXPECT_EQ(compareWithFrame(vt, frame, ColourMode::TrueColour), "");
}

TEST(Presenter, WritesNothingWhenNothingChanged) {
    Presenter p(Capabilities{.colour = ColourMode::TrueColour, .repeat = true, .syncOutput = true});
    const TextScreen frame = desktopFrame();
    p.encode(nullptr, frame, CursorState{true, 3, 4});
    EXPECT_EQ(p.encode(&frame, frame, CursorState{true, 3, 4}), "");
    p.encode(&frame, frame, kNoCursor);
    EXPECT_EQ(p.encode(&frame, frame, kNoCursor), "");
}

// Where the terminal has synchronized output, a frame that draws cells is
// the same bytes as elsewhere between its begin and end; one that draws
// none (nothing, or the cursor alone) goes out bare. Frames of every length
// follow one another, long after short and short after long.
TEST(Presenter, WrapsEachFrameThatDrawsCellsInOneSynchronizedUpdate) {
    const std::string_view begin = "\x1b[?2026h", end = "\x1b[?2026l";
    const TextScreen desktop = desktopFrame();
    TextScreen recoloured = desktop, oneCell = desktop;
    for (Cell& cell : recoloured.cells())
        if (cell.ch == cp437::kLightShade) cell.attr = makeAttr(7, 3);
    oneCell.setAttr(8, 24, makeAttr(14, 7));
    struct Step {
        const TextScreen* next;
        CursorState cursor;
    };
    const testing_support::TestCase<Step, bool> steps[] = {
        {"the whole desktop", {&recoloured, kNoCursor}, true},
        {"nothing changed", {&recoloured, kNoCursor}, false},
        {"the cursor shown", {&recoloured, {true, 3, 4}}, false},
        {"the cursor hidden", {&recoloured, kNoCursor}, false},
        {"one cell", {&oneCell, kNoCursor}, true},
        {"nothing after a short frame", {&oneCell, kNoCursor}, false},
        {"the whole desktop after one cell", {&recoloured, kNoCursor}, true},
        {"nothing after a long frame", {&recoloured, kNoCursor}, false},
        {"one cell after the whole desktop", {&oneCell, kNoCursor}, true},
    };
    for (const Terminal& t : kTerminals) {
        if (!t.caps.syncOutput) continue;
        SCOPED_TRACE(::testing::PrintToString(t));
        Capabilities plainCaps = t.caps;
        plainCaps.syncOutput = false;
        Presenter sync(t.caps), plain(plainCaps);
        const std::string repaint(sync.encode(nullptr, desktop, kNoCursor));
        EXPECT_EQ(repaint.substr(0, begin.size()), begin);
        EXPECT_EQ(repaint.substr(repaint.size() - end.size()), end);
        EXPECT_EQ(repaint.find("\x1b[?2026", 1), repaint.size() - end.size());
        plain.encode(nullptr, desktop, kNoCursor);
        const TextScreen* shown = &desktop;
        testing_support::forEachCase(steps, [&](const auto& step) {
            const std::string plainBytes(plain.encode(shown, *step.input.next, step.input.cursor));
            const std::string syncBytes(sync.encode(shown, *step.input.next, step.input.cursor));
            EXPECT_EQ(syncBytes, step.expected ? std::string(begin) + plainBytes + std::string(end) : plainBytes);
            EXPECT_EQ(plainBytes.empty(), step.name.starts_with("nothing"));
            shown = step.input.next;
        });
    }
}

TEST(Presenter, AnAccessKeyChangingColourCostsAFewDozenBytes) {
    for (auto mode : {ColourMode::Ansi16, ColourMode::Palette256, ColourMode::TrueColour}) {
        Presenter p(Capabilities{.colour = mode, .repeat = true, .syncOutput = true});
        const TextScreen before = desktopFrame();
        p.encode(nullptr, before, kNoCursor);
        TextScreen after = before;
        after.setAttr(8, 24, makeAttr(14, 7));
        const std::string bytes(p.encode(&before, after, kNoCursor));
        // Synchronized update, one move, one colour change, one character.
        EXPECT_LT(bytes.size(), 64u) << static_cast<int>(mode);
    }
}

TEST(Presenter, SendsOnlyTheColourThatChanged) {
    Presenter p(Capabilities{});
    TextScreen before(80, 25);
    before.fill(0, 0, 25, 80, ' ', makeAttr(0, 7));
    p.encode(nullptr, before, kNoCursor);
    TextScreen after = before;
    after.put(10, 10, 'a', makeAttr(4, 7));  // only the text colour differs from the repaint's last cell
    after.put(10, 11, 'b', makeAttr(4, 1));  // then only the background
    after.put(10, 12, 'c', makeAttr(9, 1));  // then only the text colour again
    EXPECT_EQ(p.encode(&before, after, kNoCursor), "\x1b[11;11H\x1b[31ma\x1b[44mb\x1b[94mc");
}

TEST(Presenter, ALongRunIsOneCharacterAndARepeatWhereTheTerminalHasIt) {
    TextScreen before(80, 25), after(80, 25);
    after.fill(3, 0, 1, 80, ' ', makeAttr(7, 1));
    after.fill(4, 0, 1, 80, cp437::kMediumShade, makeAttr(7, 0));  // not ASCII: never repeated
    for (bool repeat : {true, false}) {
        Presenter p(Capabilities{.repeat = repeat});
        VtModel vt(25, 80);
        vt.feed(p.encode(nullptr, before, kNoCursor));
        TextScreen middle = before;
        middle.fill(3, 0, 1, 80, ' ', makeAttr(7, 1));
        const std::string spaces(p.encode(&before, middle, kNoCursor));
        vt.feed(spaces);
        vt.feed(p.encode(&middle, after, kNoCursor));
        EXPECT_EQ(compareWithFrame(vt, after, ColourMode::Ansi16), "");
        EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
        EXPECT_EQ(vt.repeatsUsed() > 0, repeat);
        if (repeat) {
            EXPECT_LT(spaces.size(), 20u);
        }
    }
}

TEST(Presenter, RepeatsAShadeBlockOnlyWhereTheTerminalRepeatsAnyCharacter) {
    TextScreen before(80, 25);
    TextScreen after = before;
    after.fill(0, 0, 25, 80, cp437::kLightShade, makeAttr(7, 1));  // a desktop changing colour
    for (bool any : {false, true}) {
        SCOPED_TRACE(any ? "xterm" : "tmux");
        Presenter p(
            Capabilities{.colour = ColourMode::Palette256, .repeat = true, .syncOutput = true, .repeatAny = any});
        VtModel vt(25, 80);
        vt.repeatAnyCharacter(any);
        vt.feed(p.encode(nullptr, before, kNoCursor));
        const int spaceRepeats = vt.repeatsUsed();
        const std::string bytes(p.encode(&before, after, kNoCursor));
        vt.feed(bytes);
        EXPECT_EQ(compareWithFrame(vt, after, ColourMode::Palette256), "");
        EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
        EXPECT_EQ(vt.repeatsUsed() > spaceRepeats, any);
        const size_t glyphs = 25 * 80 * std::string_view("░").size();
        if (any) {
            EXPECT_LT(bytes.size(), glyphs / 10);
        } else {
            EXPECT_GT(bytes.size(), glyphs);
        }
    }
}

TEST(Presenter, ShowsTheCodePageAsItsGraphicalCharacters) {
    TextScreen s(80, 25);
    const uint8_t codes[] = {1, 2, 3, 24, 31, 127, 176, 177, 178, 196, 201, 219, 254};
    for (size_t i = 0; i < std::size(codes); ++i) s.put(0, static_cast<int>(i), codes[i], rt::Attr::ofByte(0x07));
    Presenter p(Capabilities{});
    VtModel vt(25, 80);
    vt.feed(p.encode(nullptr, s, kNoCursor));
    EXPECT_EQ(vt.rowText(0).substr(0, 39), "☺☻♥↑▼⌂░▒▓─╔█■");
}

// Without UTF-8 the frame's lines, shades and symbols come through the DEC
// set where it has them and otherwise as ASCII that reads like them (a
// double horizontal line as =, which marks the default button); a full
// block is a blank in its colour, and the three shades stay three patterns.
TEST(Presenter, ShowsTheCodePageInSevenBitsWhereTheTerminalDoesNotDecodeUtf8) {
    using namespace cp437;
    const uint8_t shown[] = {kHorizontal, kVertical, kTopLeft, kTopRight, kBottomLeft, kBottomRight, kTeeRight,
                             kTeeLeft, kTeeDown, kTeeUp, kDoubleHorizontal, kDoubleVertical, kDoubleTopLeft,
                             kDoubleTopRight, kDoubleBottomLeft, kDoubleBottomRight, kLightShade, kMediumShade,
                             kDarkShade, kFullBlock, kTriangleUp, kTriangleDown, kTriangleRight, kTriangleLeft,
                             kArrowDown, kTripleBar, kFace, kSmallSquare, 'a', 'q', 'K', 0xF8, 0x82};
    TextScreen s(80, 25);
    for (size_t i = 0; i < std::size(shown); ++i) s.put(0, static_cast<int>(i), shown[i], makeAttr(14, 1));
    // Every character of the code page, on the rows below.
    for (int b = 0; b < 256; ++b) s.put(2 + b / 80, b % 80, static_cast<uint8_t>(b), makeAttr(7, 0));
    Capabilities caps;
    caps.utf8 = false;
    Presenter p(caps);
    VtModel vt(25, 80, profiles::kXtermLatin1);
    const std::string bytes(p.encode(nullptr, s, kNoCursor));
    EXPECT_EQ(eightBitBytes(caps, bytes), "");
    vt.feed(bytes);
    const std::string want = "─│┌┐└┘├┤┬┴=│┌┐└┘▒#▒ ^v><v=@◆aqK°e";
    EXPECT_EQ(vt.rowText(0).substr(0, want.size()), want);
    EXPECT_EQ(vt.cell(0, 19).back, testing_support::expectedColour(14, ColourMode::Ansi16)) << "the block";
    EXPECT_EQ(vt.cell(0, 18).back, testing_support::expectedColour(14, ColourMode::Ansi16)) << "the dark shade";
    EXPECT_EQ(vt.cell(0, 18).fore, testing_support::expectedColour(1, ColourMode::Ansi16)) << "the dark shade";
    EXPECT_EQ(compareWithFrame(vt, s, ColourMode::Ansi16), "");
    EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
    EXPECT_EQ(bytes.rfind("\x1b(B"), bytes.rfind("\x1b(")) << "the frame ends in ASCII";
}

// Terminals map more of the DEC set than its table says (rxvt-unicode shows
// letters and brackets as arrows there), so while it is in, only the
// frame's own characters and blanks go out; and the switches stay fewer
// than one pair around each run of line characters, which is what a
// switch per cell attribute (curses with acsc) sends.
TEST(Presenter, InSevenBitsTheDecSetCarriesNothingButTheLines) {
    TextScreen dialog = testing_support::startHuebench(25)->screen();
    // Letters, digits, = and brackets right after and before line characters.
    dialog.putText(0, 0, "\xb3" "A\xc4=\xcd[X]\xba" "0\xbaW", makeAttr(0, 7));
    TextScreen blueDesktop(80, 25);
    blueDesktop.fill(0, 0, 25, 80, cp437::kLightShade, makeAttr(7, 1));
    const TextScreen& desktop = blueDesktop;
    for (const TextScreen* previous : {static_cast<const TextScreen*>(nullptr), &desktop}) {
        SCOPED_TRACE(previous ? "changed cells" : "whole frame");
        Capabilities caps{.colour = ColourMode::Palette256, .repeat = true, .syncOutput = true};
        caps.utf8 = false;
        Presenter p(caps);
        if (previous) p.encode(nullptr, desktop, kNoCursor);
        const std::string bytes(p.encode(previous, dialog, kNoCursor));
        std::string inDecSet;
        bool dec = false;
        int switches = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes.compare(i, 3, "\x1b(0") == 0 || bytes.compare(i, 3, "\x1b(B") == 0) {
                dec = bytes[i + 2] == '0';
                ++switches;
                i += 2;
            } else if (bytes[i] == '\x1b') {
                while (++i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e && bytes[i] != '[')) {
                }
            } else if (dec && bytes[i] > ' ' && bytes[i] < 0x7f) {
                const bool drawn = std::any_of(dialog.cells().begin(), dialog.cells().end(), [&](const Cell& c) {
                    const auto& g = rt::term::sevenBitGlyph(c.ch);
                    return g.lineDrawing && g.byte == bytes[i];
                });
                if (!drawn) inDecSet += bytes[i];
            }
        }
        EXPECT_EQ(inDecSet, "") << "sent while the DEC set was in";
        int runs = 0;
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                if (rt::term::sevenBitGlyph(dialog.at(r, c).ch).lineDrawing &&
                    (c == 0 || !rt::term::sevenBitGlyph(dialog.at(r, c - 1).ch).lineDrawing))
                    ++runs;
        EXPECT_LT(switches, 2 * runs);
        VtModel vt(25, 80, profiles::kXtermLatin1);
        if (previous) vt.feed(Presenter(caps).encode(nullptr, desktop, kNoCursor));
        vt.feed(bytes);
        EXPECT_EQ(compareWithFrame(vt, dialog, ColourMode::Palette256), "");
    }
}

// A desktop of shade blocks: one DEC character and a repeat where the
// terminal repeats those, else each cell.
TEST(Presenter, RepeatsALineDrawingCharacterOnlyWhereProven) {
    TextScreen before(80, 25);
    TextScreen after = before;
    after.fill(0, 0, 25, 80, cp437::kLightShade, makeAttr(7, 1));
    for (bool proven : {false, true}) {
        SCOPED_TRACE(proven ? "proven" : "not proven");
        Capabilities caps{.colour = ColourMode::Palette256, .repeat = true, .syncOutput = true};
        caps.utf8 = false;
        caps.repeatLineDrawing = proven;
        Presenter p(caps);
        VtModel vt(25, 80, profiles::kXtermLatin1);
        vt.feed(p.encode(nullptr, before, kNoCursor));
        const int spaceRepeats = vt.repeatsUsed();
        const std::string bytes(p.encode(&before, after, kNoCursor));
        vt.feed(bytes);
        EXPECT_EQ(compareWithFrame(vt, after, ColourMode::Palette256), "");
        EXPECT_EQ(vt.repeatsUsed() > spaceRepeats, proven);
        if (proven) {
            EXPECT_LT(bytes.size(), 25u * 80 / 5);
        } else {
            EXPECT_GT(bytes.size(), 25u * 80);
        }
    }
}

TEST(Presenter, TheCursorIsShownOnlyWhereAsked) {
    Presenter p(Capabilities{.syncOutput = true});
    const TextScreen frame = desktopFrame();
    VtModel vt(25, 80);
    vt.feed(p.encode(nullptr, frame, CursorState{true, 7, 30}));
    EXPECT_TRUE(vt.cursorVisible());
    EXPECT_EQ(std::pair(vt.cursorRow(), vt.cursorCol()), std::pair(7, 30));
    const std::string move(p.encode(&frame, frame, CursorState{true, 7, 31}));
    EXPECT_EQ(move, "\x1b[C");  // a cursor move alone: no synchronized update around it
    vt.feed(move);
    EXPECT_EQ(std::pair(vt.cursorRow(), vt.cursorCol()), std::pair(7, 31));
    vt.feed(p.encode(&frame, frame, CursorState{true, 99, 0}));  // off the screen
    EXPECT_FALSE(vt.cursorVisible());
}

TEST(Presenter, AfterForgettingItRestatesColoursAndPosition) {
    Presenter p(Capabilities{.colour = ColourMode::TrueColour, .syncOutput = true});
    TextScreen before(80, 25);
    VtModel vt(25, 80);
    vt.feed(p.encode(nullptr, before, kNoCursor));
    TextScreen after = before;
    after.put(2, 2, 'x', rt::Attr::ofByte(0x07));
    p.forget();
    vt.feed("\x1b[5;5H\x1b[31m");  // someone else moved and recoloured
    vt.feed(p.encode(&before, after, kNoCursor));
    EXPECT_EQ(compareWithFrame(vt, after, ColourMode::TrueColour), "");
}

TEST(Colours, MapTheSixteenColoursForEachKindOfTerminal) {
    struct Row {
        rt::Colour colour;
        const char* ansi16Fore;
        const char* ansi16Back;
        const char* palette;
        const char* rgb;
    };
    const Row rows[] = {
        {0, "30", "40", "38;5;16", "38;2;0;0;0"},
        {1, "34", "44", "38;5;124", "38;2;0;0;170"},
        {4, "31", "41", "38;5;124", "38;2;170;0;0"},
        {6, "33", "43", "38;5;130", "38;2;170;85;0"},
        {7, "37", "47", "38;5;248", "38;2;170;170;170"},
        {8, "90", "100", "38;5;240", "38;2;85;85;85"},
        {9, "94", "104", "38;5;63", "38;2;85;85;255"},
        {14, "93", "103", "38;5;227", "38;2;255;255;85"},
        {15, "97", "107", "38;5;231", "38;2;255;255;255"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.colour.index());
        EXPECT_EQ(term::sgrColour(r.colour, false, ColourMode::Ansi16), r.ansi16Fore);
        EXPECT_EQ(term::sgrColour(r.colour, true, ColourMode::Ansi16), r.ansi16Back);
        if (r.colour != 1) {
            EXPECT_EQ(term::sgrColour(r.colour, false, ColourMode::Palette256), r.palette);
        }
        EXPECT_EQ(term::sgrColour(r.colour, false, ColourMode::TrueColour), r.rgb);
    }
    EXPECT_EQ(term::sgrColour(6, true, ColourMode::TrueColour), "48;2;170;85;0");
}

// A terminal that answers nothing is taken at its name; nothing it could
// not prove is used, so no REP and no synchronized output.
TEST(Capabilities, WithoutAnswersFollowTermAndColorterm) {
    struct Row {
        const char* term;
        const char* colorterm;
        Capabilities caps;
        bool xtermMark = false;  // started from a shell in xterm
    };
    const Row rows[] = {
        {"xterm-256color", "", {.colour = ColourMode::Palette256}, true},
        {"xterm", "truecolor", {.colour = ColourMode::TrueColour}, true},
        {"tmux-256color", "", {.colour = ColourMode::Palette256}, true},  // in tmux inside xterm
        {"screen-256color", "", {.colour = ColourMode::Palette256}, true},
        {"xterm", "", {}},
        {"xterm-256color", "", {.colour = ColourMode::Palette256}},
        {"xterm-256color", "truecolor", {.colour = ColourMode::TrueColour}},
        {"xterm", "24bit", {.colour = ColourMode::TrueColour}},
        {"tmux-256color", "", {.colour = ColourMode::Palette256}},
        {"screen-256color", "", {.colour = ColourMode::Palette256}},
        {"foot", "truecolor", {.colour = ColourMode::TrueColour}},
        {"linux", "", {}},  // TERM alone does not name the console
        {"", "", {}},
    };
    for (const Row& r : rows) {
        term::TerminalEnvironment env;
        env.term = r.term;
        env.colorterm = r.colorterm;
        if (r.xtermMark) env.marks.push_back("XTERM_VERSION");
        EXPECT_EQ(term::decideCapabilities(env, term::TerminalAnswers{}), r.caps)
            << r.term << " / " << r.colorterm << (r.xtermMark ? " in xterm" : "");
    }
}

// The marks a terminal leaves are read from the environment; none of them
// alone proves that repeating works.
TEST(Capabilities, ReadTheTerminalsMarksButNeverRepeatOnThemAlone) {
    testing_support::ScopedEnv env;
    for (const char* name : {"TERM", "COLORTERM", "XTERM_VERSION", "VTE_VERSION", "TERM_PROGRAM", "KONSOLE_VERSION",
                             "WT_SESSION", "KITTY_WINDOW_ID", "ALACRITTY_WINDOW_ID", "WEZTERM_EXECUTABLE", "MLTERM"})
        env.unset(name);
    env.set("TERM", "xterm");
    EXPECT_EQ(term::decideCapabilities(term::environmentNow(), term::TerminalAnswers{}).colour, ColourMode::Ansi16);
    env.set("XTERM_VERSION", "XTerm(379)");
    EXPECT_EQ(term::decideCapabilities(term::environmentNow(), term::TerminalAnswers{}).colour, ColourMode::Palette256);
    EXPECT_FALSE(term::decideCapabilities(term::environmentNow(), term::TerminalAnswers{}).repeat);
    env.set("TERM", "screen");  // a multiplexer started from xterm inherits the mark
    EXPECT_EQ(term::decideCapabilities(term::environmentNow(), term::TerminalAnswers{}).colour, ColourMode::Ansi16);
    EXPECT_FALSE(term::decideCapabilities(term::environmentNow(), term::TerminalAnswers{}).repeat);
}

TEST(SizeNotice, SaysWhatSizeIsNeededAndFitsTheSmallTerminal) {
    for (auto [rows, cols] : {std::pair(20, 70), std::pair(4, 30), std::pair(1, 10)}) {
        VtModel vt(rows, cols);
        vt.scribble();
        vt.feed(term::encodeSizeNotice(25, 80, rows, cols));
        std::string text;
        for (int r = 0; r < rows; ++r) text += vt.rowText(r) + " ";
        EXPECT_EQ(text.find('#'), std::string::npos) << "all of the old screen is cleared";
        EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
        if (rows == 20) {  // the others are too small for the whole sentence
            std::string words;
            for (char ch : text)
                if (ch != ' ' || (!words.empty() && words.back() != ' ')) words += ch;
            EXPECT_NE(words.find("at least 80 columns and 25 rows"), std::string::npos) << words;
        }
    }
}

}  // namespace

namespace {

// The model answers the start-up queries as the real terminals did (each
// measured once: xterm 379 in a 24-row window, tmux 3.3a, GNU screen 4.9).
TEST(VtModelAnswers, AreThoseOfTheRealTerminals) {
    const std::string queries =
        "\x1b[24;1Hx\x1b[5b\x1b[6n\x1b[24;1H\xe2\x96\x91\x1b[5b\x1b[6n\x1b[>0q\x1b[>c\x1bP+q636f6c6f7273\x1b\\"
        "\x1b[?2026$p\x1b[?1036$p\x1b[?1039$p\x1b[38:2::1:2:3m\x1bP$qm\x1b\\\x1b[0m\x1b[c";
    struct Row {
        VtProfile profile;
        const char* answers;
    };
    const Row rows[] = {
        {profiles::kXterm,
         "\x1b[24;7R\x1b[24;7R\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?2026;0$y\x1b[?1036;2$y\x1b[?1039;2$y"
         "\x1bP1$r0;38:2::1:2:3m\x1b\\"
         "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
        {profiles::kTmux, "\x1b[24;7R\x1b[24;2R\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c"},
        {profiles::kScreen, "\x1b[24;2R\x1b[24;2R\x1b[>83;40900;0c\x1b[?1;2c"},
        {profiles::silent(profiles::kXterm), ""},
    };
    for (const Row& r : rows) {
        VtModel vt(24, 80, r.profile);
        vt.feed(queries);
        EXPECT_EQ(vt.takeAnswers(), r.answers) << r.profile.name;
        EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
    }
}

}  // namespace
