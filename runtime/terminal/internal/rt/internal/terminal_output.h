// From text-screen frames to the bytes a VT-family terminal needs to show
// them: only the cells that changed, the fewest colour changes and cursor
// moves, one synchronized update per frame. Pure: no I/O here.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/internal/device.h"
#include "rt/palette.h"
#include "rt/screen.h"

namespace rt::term {

enum class ColourMode : uint8_t { Ansi16, Palette256, TrueColour };

// What the terminal can do, as far as this layer relies on it.
struct Capabilities {
    ColourMode colour = ColourMode::Ansi16;
    bool repeat = false;      // CSI n b repeats the last character, if that was ASCII
                              // (tmux ignores it after any other); never sent otherwise
    bool syncOutput = false;  // CSI ? 2026 h/l, where DECRQM said the terminal can set and reset it
    bool repeatAny = false;   // with repeat: also after a character beyond ASCII (xterm itself),
                              // which makes a desktop of shade blocks cheap
    bool eraseInBackground = false;  // ECH, EL and ED erase in the current background (bce)
    bool brightBackgroundAsBlock = false;  // SGR 100-107 show dark (Linux console): draw a blank
                                           // on a bright background as a full block instead
    bool utf8 = true;  // decodes UTF-8; else it gets no byte above 0x7F (sevenBitGlyph)
    bool repeatLineDrawing = false;  // with repeat: also after a DEC Special Graphics character
    // The Linux console's SGR: 90-97 also set bold, which 30-37 keep, and
    // 100-107 show dark; with `brightBackgroundByBlink` (its framebuffer
    // console) the blink bit, SGR 5, shows as a steady bright background.
    bool linuxConsoleSgr = false;
    bool brightBackgroundByBlink = false;
    // Whether a frame shows the same under `other`; else what the terminal
    // shows must be repainted (the rest only changes how frames are sent).
    bool drawsAlike(const Capabilities& other) const {
        return colour == other.colour && brightBackgroundAsBlock == other.brightBackgroundAsBlock &&
               utf8 == other.utf8 && linuxConsoleSgr == other.linuxConsoleSgr &&
               brightBackgroundByBlink == other.brightBackgroundByBlink;
    }
    friend bool operator==(const Capabilities&, const Capabilities&) = default;
};

// How a code page 437 character shows where the terminal does not decode
// UTF-8: `byte` in the DEC Special Graphics set (ESC ( 0) or in ASCII.
struct SevenBitGlyph {
    char byte;
    bool lineDrawing;
};
const SevenBitGlyph& sevenBitGlyph(uint8_t cp437);
// Whether `byte` shows the same in ASCII and in the DEC set: no switch is
// needed to print it.
bool sameInBothSets(char byte);

// The colour-number -> terminal colour mappings.
int ansiIndex(Colour colour);         // 0..15 in the ANSI order (1 red, 4 blue)
int nearestPaletteIndex(Rgb rgb);     // the closest of the fixed colours 16..255
// The SGR parameters that select text colour (or background) `colour`.
std::string sgrColour(Colour colour, bool background, ColourMode mode);

// The terminal's colours as far as they are known (none where not).
struct Pen {
    std::optional<Colour> fore, back;
};
// The fewest SGR parameters (`params`, without CSI and m; empty stands for
// a reset) that make the terminal show `fore` on `back` (none: either will
// do), with `pen` updated to what it then shows; false where nothing need
// be sent.
bool penChange(Pen& pen, std::optional<Colour> fore, std::optional<Colour> back, const Capabilities& caps,
               std::string& params);

class Presenter {
public:
    explicit Presenter(Capabilities caps);

    // The bytes that turn `previous` (what the terminal shows; null when
    // unknown, which repaints everything and clears the rest of the
    // terminal) into `next`, with the text cursor as `cursor` says. Empty
    // when nothing changed. The bytes stay valid until the next call: the
    // presenter keeps them, so that a frame costs no allocation.
    std::string_view encode(const TextScreen* previous, const TextScreen& next, const CursorState& cursor);

    // Something else wrote to the terminal: its colours, cursor position
    // and cursor visibility are no longer known.
    void forget();

    const Capabilities& capabilities() const { return caps_; }
    // The terminal turned out to be able to do more (or less): what it
    // shows is kept, but the next frame is encoded with `caps` (repainted
    // whole where the colours or the blanks would now be drawn otherwise).
    void setCapabilities(const Capabilities& caps);

    // The terminal's size, where known: where the frame reaches its right
    // edge (or its bottom right corner) a blank end of a row (or of the
    // screen) can be erased in one go. 0 = unknown.
    void setTerminalSize(int rows, int columns) {
        terminalRows_ = rows;
        terminalColumns_ = columns;
    }
    // Where the frame's top-left cell stands in a larger terminal; every
    // cursor move is offset by it.
    void setOrigin(int row, int col) {
        if (row == originRow_ && col == originCol_) return;
        originRow_ = row;
        originCol_ = col;
        forget();
    }

    // A colour, or none: any colour will do (in a look), not known (the
    // terminal's). Used as std::optional<Colour> is, in one byte, so that
    // a look is one word, passed and compared at once.
    class LookColour {
    public:
        constexpr LookColour() = default;
        constexpr LookColour(std::nullopt_t) {}
        constexpr LookColour(Colour c) : index_(static_cast<uint8_t>(c.index())) {}
        constexpr LookColour(std::optional<Colour> c) : index_(c ? static_cast<uint8_t>(c->index()) : kNone) {}
        constexpr operator std::optional<Colour>() const {
            return *this ? std::optional<Colour>(**this) : std::nullopt;
        }
        constexpr explicit operator bool() const { return index_ != kNone; }
        constexpr Colour operator*() const { return Attr::ofByte(index_).fore(); }
        friend constexpr bool operator==(LookColour, LookColour) = default;

    private:
        static constexpr uint8_t kNone = 0xFF;
        uint8_t index_ = kNone;
    };

    // How a cell shows on this terminal: a blank's text colour is not seen,
    // and where bright backgrounds show dark a blank on one is a block.
    struct Look {
        uint8_t glyph;
        LookColour fore, back;
        uint8_t unused = 0;
        // As one word: member by member is four compares and branches.
        friend bool operator==(const Look& a, const Look& b) {
            return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
        }
    };
    Look lookOf(Cell cell) const;

private:
    enum class SpanEnd { Written, RowErased, ScreenErased };
    struct Span {  // of cells to send, [from, to)
        int from, to;
    };
    struct Erasable {  // where the blank tails start that one erase can draw
        int rowFrom;     // column from which EL draws the rest of this row; past the end when it cannot
        int screenFrom;  // column from which ED draws the rest of the screen
    };
    // The steps of encode.
    void beginRepaint(std::string& out, const TextScreen& next);
    size_t screenTailOf(const TextScreen& next) const;
    Erasable erasableIn(int r, const Cell* now, size_t screenTail, int from) const;
    int findChangedSpans(const Cell* was, const Cell* now, int first, int last);
    SpanEnd encodeRow(std::string& out, int r, const Cell* was, const Cell* now, size_t screenTail);
    void placeCursor(std::string& out, const TextScreen& next, const CursorState& cursor);

    void moveTo(std::string& out, int row, int col, const Cell* rowCells);
    const Look* lookAt(const Cell* rowCells, int from, int to);  // looks_ with [from, to) made
    SpanEnd writeSpan(std::string& out, const Look* looks, int from, int to, Erasable erasable);
    void setPen(std::string& out, const Look& look);
    template <class Out>
    bool addPenChange(Out& out, LookColour& fore, LookColour& back, const Look& look) const;
    void makePens();
    const std::string& pen(Colour colour, bool background) const {
        return pens_[background ? 1 : 0][static_cast<size_t>(colour.index())];
    }
    void selectSetFor(std::string& out, const SevenBitGlyph& glyph);
    size_t printCost(const Look* looks, int from, int to) const;

    Capabilities caps_;
    std::array<std::array<std::string, kColourCount>, 2> pens_;  // sgrColour of each, text then background
    int width_ = kScreenColumns;
    int terminalRows_ = 0, terminalColumns_ = 0;
    LookColour fore_, back_;     // the terminal's current colours, none when unknown
    int row_ = -1, col_ = -1;    // the terminal's cursor, -1 unknown; col_ == width_ after the last column
    int cursorShown_ = -1;       // 1 shown, 0 hidden, -1 unknown
    bool lineDrawing_ = false;   // G0 is the DEC set (only inside a frame: each ends in ASCII)
    bool repaint_ = false;       // what the terminal shows no longer matches the frame it was given
    int originRow_ = 0, originCol_ = 0;
    bool drewCells_ = false;  // in this frame, so far
    std::vector<Look> looks_;   // of the row being encoded, where made
    std::vector<Span> spans_;   // of it, to send
    std::string out_;           // the bytes of the last frame
};

// The plain notice shown instead of the screen while the terminal is
// smaller than the text mode.
std::string encodeSizeNotice(int needRows, int needColumns, int rows, int columns);

}  // namespace rt::term
