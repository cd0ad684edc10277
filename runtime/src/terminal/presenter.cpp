#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "rt/cp437.h"
#include "rt/terminal_output.h"

namespace rt::term {

namespace {

constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[2J";

void appendNumber(std::string& s, int n) {
    char buf[12];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    s.append(buf, end);
}

// CSI n <final>, with n left out where it is 1.
void appendCsi(std::string& s, int n, char final) {
    s += "\x1b[";
    if (n != 1) appendNumber(s, n);
    s += final;
}

std::string cursorPosition(int row, int col) {
    std::string s = "\x1b[";
    if (row != 0 || col != 0) appendNumber(s, row + 1);
    if (col != 0) {
        s += ';';
        appendNumber(s, col + 1);
    }
    s += 'H';
    return s;
}

// The cheapest move along the row, from a known column; `origin` is the
// terminal column of the frame's first.
std::string columnMove(int from, int to, int origin) {
    std::string s;
    if (to == from) return s;
    if (to == 0 && origin == 0) return "\r";
    if (to == from - 1) return "\b";
    appendCsi(s, to > from ? to - from : from - to, to > from ? 'C' : 'D');
    std::string absolute;
    appendCsi(absolute, origin + to + 1, 'G');
    return absolute.size() < s.size() ? absolute : s;
}

bool sameRun(const Cell& a, const Cell& b) { return a.ch == b.ch && a.attr == b.attr; }

static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>, "rows are compared as bytes");

}  // namespace

void Presenter::forget() {
    fore_ = back_ = -1;
    row_ = col_ = -1;
    cursorShown_ = -1;
}

void Presenter::setPen(std::string& out, uint8_t attr) {
    const int fore = attrFore(attr), back = attrBack(attr);
    if (fore == fore_ && back == back_) return;
    out += "\x1b[";
    if (fore != fore_) out += sgrColour(fore, false, caps_.colour);
    if (back != back_) {
        if (fore != fore_) out += ';';
        out += sgrColour(back, true, caps_.colour);
    }
    out += 'm';
    fore_ = fore;
    back_ = back;
}

size_t Presenter::printCost(const Cell* rowCells, int from, int to) const {
    size_t cost = 0;
    int fore = fore_, back = back_;
    for (int c = from; c < to; ++c) {
        const int f = attrFore(rowCells[c].attr), b = attrBack(rowCells[c].attr);
        if (f != fore || b != back) {
            cost += 3;
            if (f != fore) cost += sgrColour(f, false, caps_.colour).size();
            if (b != back) cost += sgrColour(b, true, caps_.colour).size() + (f != fore ? 1 : 0);
            fore = f;
            back = b;
        }
        cost += cp437::toUtf8(rowCells[c].ch).size();
    }
    return cost;
}

void Presenter::moveTo(std::string& out, int row, int col, const Cell* rowCells) {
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
            if (rowCells && col > col_ && col - col_ <= static_cast<int>(best.size()) &&
                printCost(rowCells, col_, col) < best.size()) {
                writeSpan(out, rowCells, col_, col);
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

void Presenter::writeSpan(std::string& out, const Cell* rowCells, int from, int to) {
    for (int c = from; c < to;) {
        const Cell& cell = rowCells[c];
        int run = 1;
        while (c + run < to && sameRun(rowCells[c + run], cell)) ++run;
        setPen(out, cell.attr);
        const std::string_view glyph = cp437::toUtf8(cell.ch);
        out += glyph;
        int rest = run - 1;
        if (rest > 0 && caps_.repeat && (glyph.size() == 1 || caps_.repeatAny)) {
            std::string repeat;
            appendCsi(repeat, rest, 'b');
            if (repeat.size() < glyph.size() * rest) {
                out += repeat;
                rest = 0;
            }
        }
        for (; rest > 0; --rest) out += glyph;
        c += run;
    }
    col_ = to;
}

std::string Presenter::encode(const TextScreen* previous, const TextScreen& next, const CursorState& cursor) {
    const bool full = !previous || previous->width() != next.width() || previous->height() != next.height();
    width_ = next.width();
    std::string body;
    if (full) {
        body.reserve(static_cast<size_t>(next.width()) * next.height() * 2 + 64);
        body += kResetAndClear;
        fore_ = back_ = -1;
    }
    const bool hideWhileDrawing = !caps_.syncOutput && cursorShown_ != 0;
    bool drewCells = false;
    for (int r = 0; r < next.height(); ++r) {
        const Cell* now = &next.at(r, 0);
        const Cell* was = full ? nullptr : &previous->at(r, 0);
        // Most rows of most frames are unchanged: one block compare each.
        if (was && std::memcmp(was, now, sizeof(Cell) * static_cast<size_t>(width_)) == 0) continue;
        for (int c = 0; c < width_;) {
            if (was && was[c] == now[c]) {
                ++c;
                continue;
            }
            int end = c + 1;
            while (end < width_ && !(was && was[end] == now[end])) ++end;
            if (!drewCells && hideWhileDrawing) {
                body += kHideCursor;
                cursorShown_ = 0;
            }
            drewCells = true;
            moveTo(body, r, c, now);
            writeSpan(body, now, c, end);
            c = end;
        }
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
    std::string out = "\x1b[0m\x1b[2J\x1b[H";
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
