#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <type_traits>
#include <vector>

#include "rt/cp437.h"
#include "rt/internal/terminal_output.h"
#include "rt/internal/terminal_sequences.h"

namespace rt::term {

namespace {

using seq::kAsciiSet, seq::kHideCursor, seq::kLineDrawingSet, seq::kShowCursor, seq::kSyncBegin, seq::kSyncEnd;
constexpr std::string_view kResetAndClear = seq::join<seq::kPenReset, seq::kEraseScreen>;

void appendNumber(std::string& s, int n) {
    char buf[12];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    s.append(buf, end);
}

// CSI n <final>, with n left out where it is 1.
void appendCsi(std::string& s, int n, char final) {
    s += seq::kCsi;
    if (n != 1) appendNumber(s, n);
    s += final;
}

std::string cursorPosition(int row, int col) {
    std::string s(seq::kCsi);
    if (row != 0 || col != 0) appendNumber(s, row + 1);
    if (col != 0) {
        s += ';';
        appendNumber(s, col + 1);
    }
    s += seq::kCup;
    return s;
}

// The cheapest move along the row, from a known column; `origin` is the
// terminal column of the frame's first.
std::string columnMove(int from, int to, int origin) {
    std::string s;
    if (to == from) return s;
    if (to == 0 && origin == 0) return "\r";
    if (to == from - 1) return "\b";
    appendCsi(s, to > from ? to - from : from - to, to > from ? seq::kCuf : seq::kCub);
    std::string absolute;
    appendCsi(absolute, origin + to + 1, seq::kCha);
    return absolute.size() < s.size() ? absolute : s;
}

// The characters that show as a space.
const auto kBlank = [] {
    std::array<bool, 256> blank{};
    for (int b = 0; b < 256; ++b) blank[static_cast<size_t>(b)] = cp437::toUtf8(static_cast<uint8_t>(b)) == " ";
    return blank;
}();

size_t csiLength(int n, char final) {
    std::string s;
    appendCsi(s, n, final);
    return s.size();
}

static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>, "rows are compared as bytes");

}  // namespace

Presenter::Look Presenter::lookOf(Cell cell) const {
    const Colour fore = attrFore(cell.attr), back = attrBack(cell.attr);
    // Without UTF-8 a full block is a blank in its colour, which looks the same.
    if (!caps_.utf8 && cell.ch == cp437::kFullBlock && !(caps_.brightBackgroundAsBlock && fore.bright()))
        return {' ', std::nullopt, fore};
    // ... and the dark shade is the light one in swapped colours, so that
    // the three shades stay three patterns with one shade character.
    if (!caps_.utf8 && cell.ch == cp437::kDarkShade) return {cp437::kLightShade, back, fore};
    if (!kBlank[cell.ch]) return {cell.ch, fore, back};
    if (caps_.brightBackgroundAsBlock && back.bright()) return {cp437::kFullBlock, back, std::nullopt};
    return {' ', std::nullopt, back};
}

void Presenter::setCapabilities(const Capabilities& caps) {
    if (!caps.drawsAlike(caps_)) repaint_ = true;
    caps_ = caps;
    forget();
}

void Presenter::forget() {
    fore_ = back_ = std::nullopt;
    row_ = col_ = -1;
    cursorShown_ = -1;
}

void Presenter::setPen(std::string& out, const Look& look) {
    Pen pen{fore_, back_};
    std::string params;
    if (!penChange(pen, look.fore, look.back, caps_, params)) return;
    out += seq::kCsi;
    out += params;
    out += seq::kSgr;
    fore_ = pen.fore;
    back_ = pen.back;
}

void Presenter::selectSetFor(std::string& out, const SevenBitGlyph& glyph) {
    if (glyph.lineDrawing == lineDrawing_ || sameInBothSets(glyph.byte)) return;
    out += glyph.lineDrawing ? kLineDrawingSet : kAsciiSet;
    lineDrawing_ = glyph.lineDrawing;
}

size_t Presenter::printCost(const Look* looks, int from, int to) const {
    size_t cost = 0;
    Pen pen{fore_, back_};
    std::string params;
    bool lineDrawing = lineDrawing_;
    for (int c = from; c < to; ++c) {
        const Look& l = looks[c];
        if (penChange(pen, l.fore, l.back, caps_, params)) cost += 3 + params.size();
        if (caps_.utf8) {
            cost += cp437::toUtf8(l.glyph).size();
            continue;
        }
        const SevenBitGlyph& g = sevenBitGlyph(l.glyph);
        if (g.lineDrawing != lineDrawing && !sameInBothSets(g.byte)) {
            cost += kAsciiSet.size();
            lineDrawing = g.lineDrawing;
        }
        ++cost;
    }
    return cost;
}

void Presenter::moveTo(std::string& out, int row, int col, const Look* looks) {
    if (row == row_ && col == col_) return;
    std::string best = cursorPosition(originRow_ + row, originCol_ + col);
    const bool known = row_ >= 0 && col_ >= 0;
    const bool wrapPending = col_ >= width_;  // after the last column only absolute moves are safe
    if (known && row == row_) {
        if (col == 0 && originCol_ == 0) best = "\r";
        else if (!wrapPending) {
            std::string m = columnMove(col_, col, originCol_);
            if (m.size() < best.size()) best = std::move(m);
            // Printing the unchanged cells in between can be cheaper still.
            if (looks && col > col_ && col - col_ <= static_cast<int>(best.size()) &&
                printCost(looks, col_, col) < best.size()) {
                writeSpan(out, looks, col_, col, {width_ + 1, width_ + 1});
                if (col_ != col) out += columnMove(col_, col, originCol_);  // an erase leaves the cursor where it began
                col_ = col;
                return;
            }
        }
    } else if (known && row == row_ + 1) {
        // With output processing off, LF goes straight down and keeps the column.
        if (col == 0 && originCol_ == 0) best = "\r\n";
        else if (!wrapPending) {
            std::string m = "\n" + columnMove(col_, col, originCol_);
            if (m.size() < best.size()) best = std::move(m);
        }
    }
    out += best;
    row_ = row;
    col_ = col;
}

Presenter::SpanEnd Presenter::writeSpan(std::string& out, const Look* looks, int from, int to, Erasable erasable) {
    for (int c = from; c < to;) {
        const Look& look = looks[c];
        int run = 1;
        while (c + run < to && looks[c + run] == look) ++run;
        setPen(out, look);
        if (look.glyph == ' ' && caps_.eraseInBackground) {
            // Erasing paints blanks in the current background: the rest of
            // the screen or of the row at once, or a run in place.
            if (c >= erasable.screenFrom || c >= erasable.rowFrom) {
                out += c >= erasable.screenFrom ? seq::kEraseBelow : seq::kEraseRight;
                col_ = c;
                return c >= erasable.screenFrom ? SpanEnd::ScreenErased : SpanEnd::RowErased;
            }
            const bool more = c + run < to;
            const size_t erase = csiLength(run, seq::kEch) + (more ? columnMove(c, c + run, originCol_).size() : 0);
            const size_t print = caps_.repeat ? std::min<size_t>(run, 1 + csiLength(run - 1, seq::kRep)) : run;
            if (erase < print) {
                appendCsi(out, run, seq::kEch);
                if (more) out += columnMove(c, c + run, originCol_);
                col_ = more ? c + run : c;
                c += run;
                continue;
            }
        }
        std::string_view glyph;
        bool repeatable;
        if (caps_.utf8) {
            glyph = cp437::toUtf8(look.glyph);
            repeatable = glyph.size() == 1 || caps_.repeatAny;
        } else {
            const SevenBitGlyph& g = sevenBitGlyph(look.glyph);
            selectSetFor(out, g);
            glyph = std::string_view(&g.byte, 1);
            repeatable = !lineDrawing_ || caps_.repeatLineDrawing;
        }
        out += glyph;
        int rest = run - 1;
        if (rest > 0 && caps_.repeat && repeatable) {
            std::string repeat;
            appendCsi(repeat, rest, seq::kRep);
            if (repeat.size() < glyph.size() * rest) {
                out += repeat;
                rest = 0;
            }
        }
        for (; rest > 0; --rest) out += glyph;
        c += run;
        col_ = c;
    }
    return SpanEnd::Written;
}

std::string Presenter::encode(const TextScreen* previous, const TextScreen& next, const CursorState& cursor) {
    const bool full = repaint_ || !previous || previous->width() != next.width() || previous->height() != next.height();
    repaint_ = false;
    width_ = next.width();
    const int height = next.height();
    std::string body;
    if (full) {
        body.reserve(static_cast<size_t>(width_) * height * 2 + 64);
        body += kResetAndClear;
        if (!caps_.utf8) body += kAsciiSet;  // whatever set was left in before
        fore_ = back_ = std::nullopt;
        lineDrawing_ = false;
    }

    // One erase can draw a blank end of a row (or of the screen) only
    // where the frame reaches the terminal's edge.
    const bool eraseRows = caps_.eraseInBackground && terminalColumns_ == width_;
    const bool eraseScreen = eraseRows && terminalRows_ == height;
    const size_t cells = next.cells().size();
    size_t screenTail = cells;
    if (eraseScreen) {
        const Look last = lookOf(next.cells()[cells - 1]);
        while (screenTail > 0 && last.glyph == ' ' && lookOf(next.cells()[screenTail - 1]) == last) --screenTail;
    }

    const bool hideWhileDrawing = !caps_.syncOutput && cursorShown_ != 0;
    bool drewCells = false;
    std::vector<Look> row(static_cast<size_t>(width_));
    for (int r = 0; r < height; ++r) {
        const Cell* now = &next.at(r, 0);
        const Cell* was = full ? nullptr : &previous->at(r, 0);
        // Most rows of most frames are unchanged: one block compare each.
        if (was && std::memcmp(was, now, sizeof(Cell) * static_cast<size_t>(width_)) == 0) continue;
        for (int c = 0; c < width_; ++c) row[static_cast<size_t>(c)] = lookOf(now[c]);
        auto same = [&](int c) { return was && (was[c] == now[c] || lookOf(was[c]) == row[static_cast<size_t>(c)]); };
        Erasable erasable{width_ + 1, width_ + 1};
        if (eraseRows) {
            const Look last = row.back();
            erasable.rowFrom = width_;
            while (erasable.rowFrom > 0 && last.glyph == ' ' && row[static_cast<size_t>(erasable.rowFrom) - 1] == last)
                --erasable.rowFrom;
            const size_t rowStart = static_cast<size_t>(r) * static_cast<size_t>(width_);
            if (screenTail < rowStart + static_cast<size_t>(width_))
                erasable.screenFrom = screenTail <= rowStart ? 0 : static_cast<int>(screenTail - rowStart);
        }
        SpanEnd end = SpanEnd::Written;
        for (int c = 0; c < width_ && end == SpanEnd::Written;) {
            if (same(c)) {
                ++c;
                continue;
            }
            int stop = c + 1;
            while (stop < width_ && !same(stop)) ++stop;
            if (!drewCells && hideWhileDrawing) {
                body += kHideCursor;
                cursorShown_ = 0;
            }
            drewCells = true;
            moveTo(body, r, c, row.data());
            end = writeSpan(body, row.data(), c, stop, erasable);
            c = stop;
        }
        if (end == SpanEnd::ScreenErased) break;
    }
    // Anything written between frames is ASCII.
    if (lineDrawing_) {
        body += kAsciiSet;
        lineDrawing_ = false;
    }

    const bool wantCursor = cursor.visible && next.contains(cursor.row, cursor.col);
    if (wantCursor) {
        moveTo(body, cursor.row, cursor.col, nullptr);
        if (cursorShown_ != 1) body += kShowCursor;
        cursorShown_ = 1;
    } else if (cursorShown_ != 0) {
        body += kHideCursor;
        cursorShown_ = 0;
    }

    // A cursor that only moves or shows cannot tear: no update around it.
    if (body.empty() || !caps_.syncOutput || !drewCells) return body;
    std::string out;
    out.reserve(body.size() + kSyncBegin.size() + kSyncEnd.size());
    out += kSyncBegin;
    out += body;
    out += kSyncEnd;
    return out;
}

std::string encodeSizeNotice(int needRows, int needColumns, int rows, int columns) {
    std::string text = "This program needs a terminal of at least " + std::to_string(needColumns) +
                       " columns and " + std::to_string(needRows) + " rows; this one has " +
                       std::to_string(columns) + " and " + std::to_string(rows) +
                       ". Enlarge it to go on.";
    std::string out(seq::join<seq::kPenReset, seq::kEraseScreen, seq::kHome>);
    out += kHideCursor;
    // Word-wrapped to the terminal, as many rows as fit.
    const size_t width = columns > 0 ? static_cast<size_t>(columns) : 1;
    int row = 0;
    size_t pos = 0;
    while (pos < text.size() && row < rows) {
        size_t len = std::min(width, text.size() - pos);
        if (pos + len < text.size()) {
            const size_t space = text.rfind(' ', pos + len);
            if (space != std::string::npos && space > pos) len = space - pos;
        }
        if (row > 0) out += "\r\n";
        out.append(text, pos, len);
        pos += len;
        while (pos < text.size() && text[pos] == ' ') ++pos;
        ++row;
    }
    return out;
}

}  // namespace rt::term
