// A small model of a VT-family terminal: feed it the bytes a program wrote
// and read back the cells, colours, cursor and modes. Enough of xterm for
// what the terminal layer sends; anything else is listed in unknown(), so a
// test notices output the model (and likely a terminal) would not follow.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rt/screen.h"
#include "rt/terminal_output.h"

namespace testing_support {

struct VtColour {
    enum Kind : uint8_t { Default, Ansi, Indexed, Rgb };
    Kind kind = Default;
    uint32_t value = 0;  // Ansi 0..15, Indexed 0..255, Rgb 0xRRGGBB
    friend bool operator==(const VtColour&, const VtColour&) = default;
};

// The colour the terminal layer should send for colour number `colour`.
VtColour expectedColour(int colour, rt::term::ColourMode mode);
std::string describe(const VtColour& c);

struct VtCell {
    char32_t ch = U' ';
    VtColour fore, back;
    friend bool operator==(const VtCell&, const VtCell&) = default;
};

class VtModel {
public:
    VtModel(int rows, int columns);

    void feed(std::string_view bytes);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    const VtCell& cell(int row, int col) const { return cells_[static_cast<size_t>(row) * columns_ + col]; }
    std::string rowText(int row) const;  // UTF-8

    int cursorRow() const { return row_; }
    int cursorCol() const { return col_; }
    bool cursorVisible() const { return privateMode(25, true); }
    // A DEC private mode (CSI ? n h / l); `otherwise` when never set.
    bool privateMode(int mode, bool otherwise = false) const;
    int repeatsUsed() const { return repeats_; }
    int cursorMoves() const { return moves_; }
    const std::vector<std::string>& unknown() const { return unknown_; }

    // Paints every cell with garbage, so a test sees what a repaint leaves.
    void scribble();
    // Repeat (CSI n b) after any character, as xterm does; by default only
    // after ASCII, as tmux does.
    void repeatAnyCharacter(bool on) { repeatAny_ = on; }

private:
    void print(char32_t ch);
    void control(uint8_t b);
    void csi(std::string_view params, char final);
    void sgr(const std::vector<int>& p);
    void lineFeed();
    void erase(int fromRow, int fromCol, int toRow, int toCol);  // inclusive start, exclusive end (linear)
    VtCell& at(int row, int col) { return cells_[static_cast<size_t>(row) * columns_ + col]; }

    enum class State { Ground, Escape, Charset, Csi } state_ = State::Ground;
    std::string seq_;
    int utf8Need_ = 0;
    char32_t utf8_ = 0;

    int rows_, columns_;
    std::vector<VtCell> cells_;
    int row_ = 0, col_ = 0;
    bool wrapPending_ = false;
    VtColour fore_, back_;
    char32_t last_ = 0;
    std::map<int, bool> modes_;
    int repeats_ = 0;
    bool repeatAny_ = false;
    int moves_ = 0;
    std::vector<std::string> unknown_;
};

// Every difference between the model's cells and the frame (characters
// through the code page, colours through `mode`), one line each; empty
// when the model shows the frame exactly, its top-left cell at the origin.
std::string compareWithFrame(const VtModel& vt, const rt::TextScreen& frame, rt::term::ColourMode mode,
                             int originRow = 0, int originCol = 0);

}  // namespace testing_support
