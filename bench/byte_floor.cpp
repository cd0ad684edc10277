#include "byte_floor.h"

#include <algorithm>
#include <string>

#include "rt/cp437.h"

namespace bench {

namespace {

using Look = rt::term::Presenter::Look;

size_t digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }
// CSI n <final>, n left out where it is 1.
size_t csi(int n, size_t parameters = 1) { return 3 + (n == 1 && parameters == 1 ? 0 : digits(n)); }
size_t cup(int row, int col) { return 3 + (row == 0 && col == 0 ? 0 : digits(row + 1)) + (col == 0 ? 0 : 1 + digits(col + 1)); }
size_t alongRow(int from, int to) {
    if (to == from) return 0;
    if (to == 0) return 1;  // CR
    if (to == from - 1) return 1;  // BS
    return std::min(csi(std::abs(to - from)), csi(to + 1));
}

// The colour changes at their fewest, as the terminal takes SGR.
struct Pen {
    rt::term::Presenter::LookColour& fore;
    rt::term::Presenter::LookColour& back;
    const rt::term::Capabilities& caps;
    size_t set(const Look& l) {
        rt::term::Pen pen{fore, back};
        std::string params;
        if (!rt::term::penChange(pen, l.fore, l.back, caps, params)) return 0;
        fore = pen.fore;
        back = pen.back;
        return 3 + params.size();
    }
};

// Without UTF-8 every character is one byte (the switches between the DEC
// set and ASCII are left out: still a floor).
size_t glyphBytes(const rt::term::Capabilities& caps, uint8_t glyph) {
    return caps.utf8 ? rt::cp437::toUtf8(glyph).size() : 1;
}

}  // namespace

size_t ByteFloor::next(const rt::TextScreen& shown, const rt::TextScreen& next) {
    const rt::term::Capabilities& caps = caps_;
    const rt::term::Presenter presenter(caps);  // for how each cell shows
    Pen pen{fore_, back_, caps};
    size_t total = 0;
    int& row = row_;
    int& col = col_;
    for (int r = 0; r < next.height(); ++r) {
        auto changed = [&](int c) { return presenter.lookOf(shown.at(r, c)) != presenter.lookOf(next.at(r, c)); };
        for (int c = 0; c < next.width();) {
            if (!changed(c)) {
                ++c;
                continue;
            }
            int end = c + 1;
            while (end < next.width() && changed(end)) ++end;
            // The move there.
            size_t move = cup(r, c);
            if (row == r) {
                size_t reprint = 0;
                for (int g = col; g < c; ++g) reprint += glyphBytes(caps, presenter.lookOf(next.at(r, g)).glyph);
                move = std::min({move, alongRow(col, c), reprint});
            } else if (row == r - 1 && col >= 0 && col < next.width()) {
                move = std::min(move, c == 0 ? 2 : 1 + alongRow(col, c));
            } else if (row == r - 1 && col >= 0) {
                move = std::min<size_t>(move, 2);  // after the last column: CR LF at the least
            }
            total += move;
            // The runs of equal cells.
            for (int s = c; s < end;) {
                const Look look = presenter.lookOf(next.at(r, s));
                int run = 1;
                while (s + run < end && presenter.lookOf(next.at(r, s + run)) == look) ++run;
                total += pen.set(look);
                const size_t glyph = glyphBytes(caps, look.glyph);
                size_t cost = glyph * static_cast<size_t>(run);
                if (run > 1 && caps.repeat && (glyph == 1 || caps.repeatAny)) cost = std::min(cost, glyph + csi(run - 1));
                if (look.glyph == ' ' && caps.eraseInBackground) cost = std::min(cost, csi(run));
                total += cost;
                s += run;
            }
            row = r;
            col = end;
            c = end;
        }
    }
    return total;
}

}  // namespace bench
