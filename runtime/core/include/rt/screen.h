// The text screen: 80 columns by H rows of (CP437 character, attribute)
// cells, laid out like PC text video memory. Coordinates are 0-based here.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rt/colour.h"

namespace rt {

constexpr int kScreenColumns = 80;

inline constexpr Attr makeAttr(Colour fore, Colour back) { return {fore, back}; }

// A character and its attribute: neither converts to the other, so a call
// that swaps them does not build.
struct Cell {
    uint8_t ch = ' ';
    Attr attr{7, 0};
    // As one word: the presenter compares every cell of a changed row.
    friend constexpr bool operator==(Cell a, Cell b) {
        return std::bit_cast<uint16_t>(a) == std::bit_cast<uint16_t>(b);
    }
};

class TextScreen {
public:
    TextScreen(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    bool contains(int row, int col) const {
        return row >= 0 && row < height_ && col >= 0 && col < width_;
    }
    const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
    Cell& at(int row, int col) { return cells_[index(row, col)]; }

    // Writes that fall outside the screen are clipped, never wrapped.
    void put(int row, int col, uint8_t ch, Attr attr);
    void putText(int row, int col, std::string_view text, Attr attr);
    void fill(int row, int col, int height, int width, uint8_t ch, Attr attr);
    void setAttr(int row, int col, Attr attr);

    const std::vector<Cell>& cells() const { return cells_; }
    std::vector<Cell>& cells() { return cells_; }

    // The row's characters as raw CP437 bytes.
    std::string rowText(int row) const;

    friend bool operator==(const TextScreen&, const TextScreen&) = default;

private:
    size_t index(int row, int col) const { return static_cast<size_t>(row) * width_ + col; }
    int width_;
    int height_;
    std::vector<Cell> cells_;
};

}  // namespace rt
