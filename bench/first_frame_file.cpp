#include "first_frame_file.h"

#include <array>
#include <cstdio>

#include "rt/cp437.h"
#include "rt/internal/terminal_output.h"

namespace bench {

std::string firstFrameFile(const tools::RecordedFrame& frame) {
    const rt::TextScreen& s = frame.screen;
    std::array<bool, 256> used{};
    for (const rt::Cell& c : s.cells()) used[c.attr.byte()] = true;
    int pairs = 0;
    for (bool u : used) pairs += u ? 1 : 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d\n", s.height(), s.width(), frame.cursor.visible ? 1 : 0,
                  frame.cursor.row, frame.cursor.col, pairs);
    std::string out = buf;
    // Pair n+1 is attribute n, as in the peer of the byte and time benchmarks.
    for (int a = 0; a < 256; ++a) {
        if (!used[static_cast<size_t>(a)]) continue;
        const rt::Attr attr = rt::Attr::ofByte(static_cast<uint8_t>(a));
        std::snprintf(buf, sizeof buf, "%d %d %d\n", a + 1, rt::term::nearestPaletteIndex(attr.fore().rgb()),
                      rt::term::nearestPaletteIndex(attr.back().rgb()));
        out += buf;
    }
    for (int r = 0; r < s.height(); ++r) {
        for (int c = 0; c < s.width();) {
            const rt::Cell cell = s.at(r, c);
            int run = 1;
            while (c + run < s.width() && s.at(r, c + run) == cell) ++run;
            std::snprintf(buf, sizeof buf, "%x %d %d ", static_cast<unsigned>(rt::cp437::toUnicode(cell.ch)),
                          cell.attr.byte() + 1, run);
            out += buf;
            c += run;
        }
        out += '\n';
    }
    return out;
}

}  // namespace bench
