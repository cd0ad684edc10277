#include <algorithm>
#include <array>
#include <bit>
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

// A short sequence built on the stack (a move, a repeat, an erase): the
// presenter weighs several for every span it sends.
class ShortSeq {
public:
    ShortSeq() = default;
    ShortSeq(std::string_view s) { *this += s; }
    ShortSeq(const char* s) : ShortSeq(std::string_view(s)) {}
    ShortSeq& operator+=(std::string_view s) {
        std::memcpy(bytes_.data() + size_, s.data(), s.size());
        size_ += s.size();
        return *this;
    }
    ShortSeq& operator+=(char c) {
        bytes_[size_++] = c;
        return *this;
    }
    void appendNumber(int n) {
        auto [end, ec] = std::to_chars(bytes_.data() + size_, bytes_.data() + bytes_.size(), n);
        (void)ec;
        size_ = static_cast<size_t>(end - bytes_.data());
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    operator std::string_view() const { return {bytes_.data(), size_}; }

private:
    std::array<char, 40> bytes_;  // the longest, CSI row;col H of two ints, is 26
    size_t size_ = 0;
};

template <class Out>
void appendNumber(Out& s, int n) {
    char buf[12];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    s += std::string_view(buf, static_cast<size_t>(end - buf));
}

void appendNumber(ShortSeq& s, int n) { s.appendNumber(n); }

// CSI n <final>, with n left out where it is 1.
template <class Out>
void appendCsi(Out& s, int n, char final) {
    s += seq::kCsi;
    if (n != 1) appendNumber(s, n);
    s += final;
}

constexpr size_t decimalDigits(int n) {
    size_t digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

// The length of what appendCsi adds, counted rather than built: the
// presenter weighs moves and repeats for every span.
constexpr size_t csiLength(int n) { return seq::kCsi.size() + (n != 1 ? decimalDigits(n) : 0) + 1; }

ShortSeq cursorPosition(int row, int col) {
    ShortSeq s(seq::kCsi);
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
ShortSeq columnMove(int from, int to, int origin) {
    ShortSeq s;
    if (to == from) return s;
    if (to == 0 && origin == 0) return "\r";
    if (to == from - 1) return "\b";
    const int distance = to > from ? to - from : from - to;
    if (csiLength(origin + to + 1) < csiLength(distance)) appendCsi(s, origin + to + 1, seq::kCha);
    else appendCsi(s, distance, to > from ? seq::kCuf : seq::kCub);
    return s;
}

// The characters that show as a space.
const auto kBlank = [] {
    std::array<bool, 256> blank{};
    for (int b = 0; b < 256; ++b) blank[static_cast<size_t>(b)] = cp437::toUtf8(static_cast<uint8_t>(b)) == " ";
    return blank;
}();

// Counts what would be written.
struct ByteCount {
    size_t bytes = 0;
    ByteCount& operator+=(std::string_view s) {
        bytes += s.size();
        return *this;
    }
    ByteCount& operator+=(char) {
        ++bytes;
        return *this;
    }
};

static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>, "rows are compared as bytes");

// Rows are mostly long runs: the scans of a changed row and of its looks
// take a word of them at a time, then the rest one by one.
template <class T>
constexpr int kInWord = sizeof(uint64_t) / sizeof(T);

template <class T>
uint64_t wordAt(const T* items) {
    uint64_t word;
    std::memcpy(&word, items, sizeof word);
    return word;
}

// The first item from `c` on, before `last`, that is not `item`.
template <class T>
int runEnd(const T* items, int c, int last, T item) {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4, "cells and looks come in two or four bytes");
    using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
    constexpr uint64_t kEach = ~uint64_t{0} / Bits(~Bits{0});  // a 1 in each item's place
    const uint64_t sameWord = std::bit_cast<Bits>(item) * kEach;
    while (c + kInWord<T> <= last && wordAt(items + c) == sameWord) c += kInWord<T>;
    while (c < last && items[c] == item) ++c;
    return c;
}

// The first cell from `c` on, before `last`, that differs between `a` and `b`.
int firstDifference(const Cell* a, const Cell* b, int c, int last) {
    while (c + kInWord<Cell> <= last && wordAt(a + c) == wordAt(b + c)) c += kInWord<Cell>;
    while (c < last && a[c] == b[c]) ++c;
    return c;
}

// Every cell of a changed row goes through this: inline where it is used.
[[gnu::always_inline]] inline Presenter::Look lookWith(const Capabilities& caps_, Cell cell) {
    const Colour fore = cell.attr.fore(), back = cell.attr.back();
    if (!caps_.utf8) {
        // Without UTF-8 a full block is a blank in its colour, which looks the same.
        if (cell.ch == cp437::kFullBlock && !(caps_.brightBackgroundAsBlock && fore.bright()))
            return {' ', std::nullopt, fore};
        // ... and the dark shade is the light one in swapped colours, so that
        // the three shades stay three patterns with one shade character.
        if (cell.ch == cp437::kDarkShade) return {cp437::kLightShade, back, fore};
    }
    if (!kBlank[cell.ch]) return {cell.ch, fore, back};
    if (caps_.brightBackgroundAsBlock && back.bright()) return {cp437::kFullBlock, back, std::nullopt};
    return {' ', std::nullopt, back};
}

}  // namespace

Presenter::Look Presenter::lookOf(Cell cell) const { return lookWith(caps_, cell); }

const Presenter::Look* Presenter::lookAt(const Cell* rowCells, int from, int to) {
    for (int c = from; c < to; ++c) looks_[static_cast<size_t>(c)] = lookWith(caps_, rowCells[c]);
    return looks_.data();
}

Presenter::Presenter(Capabilities caps) : caps_(caps) { makePens(); }

// The SGR parameters of each colour, made once for the colour mode rather
// than at every change of colour.
void Presenter::makePens() {
    for (const Colour c : kAllColours) {
        pens_[0][static_cast<size_t>(c.index())] = sgrColour(c, false, caps_.colour);
        pens_[1][static_cast<size_t>(c.index())] = sgrColour(c, true, caps_.colour);
    }
}

void Presenter::setCapabilities(const Capabilities& caps) {
    if (!caps.drawsAlike(caps_)) repaint_ = true;
    const bool newColours = caps.colour != caps_.colour;
    caps_ = caps;
    if (newColours) makePens();
    forget();
}

void Presenter::forget() {
    fore_ = back_ = std::nullopt;
    row_ = col_ = -1;
    cursorShown_ = -1;
}

// The SGR parameters that take the pen (`fore`, `back`, updated) to the
// look's colours, added to `out`; false where none are due. The console
// has its own model; elsewhere each colour's parameters are made once.
template <class Out>
bool Presenter::addPenChange(Out& out, LookColour& fore, LookColour& back, const Look& look) const {
    if (caps_.linuxConsoleSgr) {
        Pen pen{fore, back};
        std::string params;
        if (!penChange(pen, look.fore, look.back, caps_, params)) return false;
        out += params;
        fore = pen.fore;
        back = pen.back;
        return true;
    }
    const bool f = look.fore && look.fore != fore, b = look.back && look.back != back;
    if (!f && !b) return false;
    if (f) out += pen(*look.fore, false);
    if (b) {
        if (f) out += ';';
        out += pen(*look.back, true);
    }
    if (f) fore = look.fore;
    if (b) back = look.back;
    return true;
}

void Presenter::setPen(std::string& out, const Look& look) {
    if (!caps_.linuxConsoleSgr && !(look.fore && look.fore != fore_) && !(look.back && look.back != back_)) return;
    const size_t before = out.size();
    out += seq::kCsi;
    if (!addPenChange(out, fore_, back_, look)) {
        out.resize(before);
        return;
    }
    out += seq::kSgr;
}

void Presenter::selectSetFor(std::string& out, const SevenBitGlyph& glyph) {
    if (glyph.lineDrawing == lineDrawing_ || sameInBothSets(glyph.byte)) return;
    out += glyph.lineDrawing ? kLineDrawingSet : kAsciiSet;
    lineDrawing_ = glyph.lineDrawing;
}

size_t Presenter::printCost(const Look* looks, int from, int to) const {
    size_t cost = 0;
    LookColour fore = fore_, back = back_;
    bool lineDrawing = lineDrawing_;
    for (int c = from; c < to; ++c) {
        const Look& l = looks[c];
        ByteCount params;
        if (addPenChange(params, fore, back, l)) cost += 3 + params.bytes;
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

void Presenter::moveTo(std::string& out, int row, int col, const Cell* rowCells) {
    if (row == row_ && col == col_) return;
    const bool known = row_ >= 0 && col_ >= 0;
    const bool wrapPending = col_ >= width_;  // after the last column only absolute moves are safe
    const bool toRowStart = col == 0 && originCol_ == 0;
    ShortSeq best;
    if (known && row == row_ && toRowStart) best = "\r";
    else if (known && row == row_ + 1 && toRowStart) best = "\r\n";  // output processing is off: LF keeps the column
    else {
        best = cursorPosition(originRow_ + row, originCol_ + col);
        if (known && row == row_ && !wrapPending) {
            const ShortSeq m = columnMove(col_, col, originCol_);
            if (m.size() < best.size()) best = m;
            // Printing the unchanged cells in between can be cheaper still.
            if (rowCells && col > col_ && col - col_ <= static_cast<int>(best.size()) &&
                printCost(lookAt(rowCells, col_, col), col_, col) < best.size()) {
                writeSpan(out, looks_.data(), col_, col, {width_ + 1, width_ + 1});
                if (col_ != col) out += columnMove(col_, col, originCol_);  // an erase leaves the cursor where it began
                col_ = col;
                return;
            }
        } else if (known && row == row_ + 1 && !wrapPending) {
            ShortSeq m("\n");
            m += columnMove(col_, col, originCol_);
            if (m.size() < best.size()) best = m;
        }
    }
    out += best;
    row_ = row;
    col_ = col;
}

Presenter::SpanEnd Presenter::writeSpan(std::string& out, const Look* looks, int from, int to, Erasable erasable) {
    for (int c = from; c < to;) {
        const Look& look = looks[c];
        const int run = runEnd(looks, c + 1, to, look) - c;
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
            const size_t erase = csiLength(run) + (more ? columnMove(c, c + run, originCol_).size() : 0);
            const size_t print = caps_.repeat ? std::min<size_t>(run, 1 + csiLength(run - 1)) : run;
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
        if (rest > 0 && caps_.repeat && repeatable && csiLength(rest) < glyph.size() * static_cast<size_t>(rest)) {
            appendCsi(out, rest, seq::kRep);
            rest = 0;
        }
        for (; rest > 0; --rest) out += glyph;
        c += run;
        col_ = c;
    }
    return SpanEnd::Written;
}

// Whatever the terminal showed goes: the frame is drawn on a cleared screen
// from known colours and the ASCII set.
void Presenter::beginRepaint(std::string& out, const TextScreen& next) {
    out.reserve(static_cast<size_t>(next.width()) * static_cast<size_t>(next.height()) * 2 + 64);
    out += kResetAndClear;
    if (!caps_.utf8) out += kAsciiSet;  // whatever set was left in before
    fore_ = back_ = std::nullopt;
    lineDrawing_ = false;
}

// Where the blank end of the screen starts that one erase can draw: the
// cells from there on look as the last one, a blank. The end when none.
size_t Presenter::screenTailOf(const TextScreen& next) const {
    const std::vector<Cell>& cells = next.cells();
    size_t tail = cells.size();
    const bool eraseScreen = caps_.eraseInBackground && terminalColumns_ == width_ && terminalRows_ == next.height();
    if (!eraseScreen || tail == 0) return tail;
    const Look last = lookOf(cells[tail - 1]);
    if (last.glyph != ' ') return tail;
    while (tail > 0 && lookWith(caps_, cells[tail - 1]) == last) --tail;
    return tail;
}

// One erase can draw a blank end of a row only where the frame reaches the
// terminal's right edge.
Presenter::Erasable Presenter::erasableIn(int r, const Cell* now, size_t screenTail, int from) const {
    Erasable erasable{width_ + 1, width_ + 1};
    if (!caps_.eraseInBackground || terminalColumns_ != width_) return erasable;
    const Look last = lookWith(caps_, now[width_ - 1]);
    erasable.rowFrom = width_;
    if (last.glyph == ' ')
        while (erasable.rowFrom > from && lookWith(caps_, now[erasable.rowFrom - 1]) == last) --erasable.rowFrom;
    const size_t rowStart = static_cast<size_t>(r) * static_cast<size_t>(width_);
    if (screenTail < rowStart + static_cast<size_t>(width_))
        erasable.screenFrom = screenTail <= rowStart ? 0 : static_cast<int>(screenTail - rowStart);
    return erasable;
}

// The spans of [first, last) whose cells look other than before (all of
// them where `was` is null), into `spans_`; the count. Only the cells that
// differ from before get their looks in `looks_`: no other is sent, unless
// a move prints it, which makes its look then.
int Presenter::findChangedSpans(const Cell* was, const Cell* now, int first, int last) {
    // The arrays and the capabilities stay in registers: a byte stored may
    // alias anything, which would have them read back for every cell.
    const Capabilities caps = caps_;
    Look* const looks = looks_.data();
    Span* const spans = spans_.data();
    int count = 0;
    bool open = false;  // a span has begun and not ended
    for (int c = first; c < last;) {
        if (was && was[c] == now[c]) {
            if (open) spans[count++].to = c;
            open = false;
            c = firstDifference(was, now, c + 1, last);
            continue;
        }
        // The cells after this one that are it, now and before, look as it
        // and have changed as much.
        const Look look = lookWith(caps, now[c]);
        const bool changes = !was || lookWith(caps, was[c]) != look;
        const int start = c;
        c = runEnd(now, c + 1, last, now[start]);
        if (was) c = runEnd(was, start + 1, c, was[start]);
        std::fill(looks + start, looks + c, look);
        if (changes && !open) spans[count].from = start;
        if (!changes && open) spans[count++].to = start;
        open = changes;
    }
    if (open) spans[count++].to = last;
    return count;
}

// The changed spans of row `r` (all of it where `was` is null); a cell that
// looks the same as before is not sent again.
Presenter::SpanEnd Presenter::encodeRow(std::string& out, int r, const Cell* was, const Cell* now, size_t screenTail) {
    const int width = width_;
    if (width == 0) return SpanEnd::Written;
    // The cells that changed lie between `first` and `last`.
    int first = 0, last = width;
    if (was) {
        first = firstDifference(was, now, 0, width);
        while (last > first && was[last - 1] == now[last - 1]) --last;
    }
    if (first >= width) return SpanEnd::Written;
    const int spans = findChangedSpans(was, now, first, last);
    if (spans == 0) return SpanEnd::Written;
    // What the cells before look like matters from the cursor on, where
    // printing them may be the cheapest move.
    const int from = row_ == r && col_ >= 0 && col_ < first ? col_ : first;
    const Erasable erasable = erasableIn(r, now, screenTail, from);
    SpanEnd end = SpanEnd::Written;
    for (int s = 0; s < spans && end == SpanEnd::Written; ++s) {
        if (!drewCells_) {
            out.reserve(looks_.size() * 16);  // most frames without growing
            if (!caps_.syncOutput && cursorShown_ != 0) {
                out += kHideCursor;  // not seen jumping about while it draws
                cursorShown_ = 0;
            }
            drewCells_ = true;
        }
        moveTo(out, r, spans_[static_cast<size_t>(s)].from, now);
        end = writeSpan(out, looks_.data(), spans_[static_cast<size_t>(s)].from, spans_[static_cast<size_t>(s)].to,
                        erasable);
    }
    return end;
}

void Presenter::placeCursor(std::string& out, const TextScreen& next, const CursorState& cursor) {
    if (cursor.visible && next.contains(cursor.row, cursor.col)) {
        moveTo(out, cursor.row, cursor.col, nullptr);
        if (cursorShown_ != 1) out += kShowCursor;
        cursorShown_ = 1;
    } else if (cursorShown_ != 0) {
        out += kHideCursor;
        cursorShown_ = 0;
    }
}

std::string_view Presenter::encode(const TextScreen* previous, const TextScreen& next, const CursorState& cursor) {
    const bool full = repaint_ || !previous || previous->width() != next.width() || previous->height() != next.height();
    repaint_ = false;
    width_ = next.width();
    looks_.resize(static_cast<size_t>(width_));
    spans_.resize(static_cast<size_t>(width_ / 2 + 1));
    drewCells_ = false;
    // The begin of a synchronized update goes first, before it is known
    // whether any cell will be drawn, so that the frame never has to move:
    // where none is, the bytes given start after it.
    out_.clear();
    if (caps_.syncOutput) out_ += kSyncBegin;
    const size_t begin = out_.size();
    if (full) beginRepaint(out_, next);

    const size_t screenTail = screenTailOf(next);
    const size_t rowBytes = sizeof(Cell) * static_cast<size_t>(width_);
    for (int r = 0; r < next.height(); ++r) {
        const Cell* now = &next.at(r, 0);
        const Cell* was = full ? nullptr : &previous->at(r, 0);
        // Most rows of most frames are unchanged: one block compare each.
        if (was && std::memcmp(was, now, rowBytes) == 0) continue;
        if (encodeRow(out_, r, was, now, screenTail) == SpanEnd::ScreenErased) break;
    }
    // Anything written between frames is ASCII.
    if (lineDrawing_) {
        out_ += kAsciiSet;
        lineDrawing_ = false;
    }
    placeCursor(out_, next, cursor);

    // A cursor that only moves or shows cannot tear: no update around it.
    if (!drewCells_) return std::string_view(out_).substr(begin);
    if (caps_.syncOutput) out_ += kSyncEnd;
    return out_;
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
