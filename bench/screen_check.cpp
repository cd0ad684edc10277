#include "screen_check.h"

#include <array>
#include <cstdio>

#include "rt/cp437.h"

namespace bench {

using testing_support::describe;
using testing_support::expectedColour;

std::string checkScreen(const testing_support::VtModel& vt, const rt::TextScreen& frame, const rt::CursorState& cursor,
                        rt::term::ColourMode mode) {
    std::array<testing_support::VtColour, 16> colours;
    for (const rt::Colour c : rt::kAllColours) colours[static_cast<size_t>(c.index())] = expectedColour(c, mode);
    std::string diffs;
    int count = 0;
    auto note = [&](const std::string& line) {
        if (++count <= 10) diffs += line + "\n";
    };
    for (int r = 0; r < frame.height(); ++r) {
        for (int c = 0; c < frame.width(); ++c) {
            const rt::Cell want = frame.at(r, c);
            const testing_support::VtCell& got = vt.cell(r, c);
            char32_t ch = rt::cp437::toUtf8(want.ch) == " " ? U' ' : rt::cp437::toUnicode(want.ch);
            auto fore = colours[static_cast<size_t>(want.attr.fore().index())];
            auto back = colours[static_cast<size_t>(want.attr.back().index())];
            if (!vt.decodesUtf8()) testing_support::shownInSevenBits(want.ch, fore, back, ch);
            if (testing_support::looksLike(got, ch, fore, back)) continue;
            char buf[160];
            std::snprintf(buf, sizeof buf, "(%d,%d): want U+%04X %s on %s, got U+%04X %s on %s", r, c,
                          static_cast<unsigned>(ch), describe(fore).c_str(), describe(back).c_str(),
                          static_cast<unsigned>(got.ch), describe(got.fore).c_str(), describe(got.back).c_str());
            note(buf);
        }
    }
    if (vt.cursorVisible() != cursor.visible) note(cursor.visible ? "the cursor is hidden" : "the cursor is shown");
    else if (cursor.visible && (vt.cursorRow() != cursor.row || vt.cursorCol() != cursor.col))
        note("the cursor is at " + std::to_string(vt.cursorRow()) + "," + std::to_string(vt.cursorCol()) +
             ", not at " + std::to_string(cursor.row) + "," + std::to_string(cursor.col));
    for (const std::string& u : vt.unknown()) note("the model cannot follow: " + u);
    if (count > 10) diffs += "... " + std::to_string(count - 10) + " more\n";
    return diffs;
}

}  // namespace bench
