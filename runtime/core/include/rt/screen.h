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

// A cell holds its attribute as the byte (see Attr).
inline constexpr uint8_t makeAttr(Colour fore, Colour back) { return Attr(fore, back).byte(); }
inline constexpr Colour attrFore(uint8_t attr) { return Attr::ofByte(attr).fore(); }
inline constexpr Colour attrBack(uint8_t attr) { return Attr::ofByte(attr).back(); }

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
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
    void put(int row, int col, uint8_t ch, uint8_t attr);
    void putText(int row, int col, std::string_view text, uint8_t attr);
    void fill(int row, int col, int height, int width, uint8_t ch, uint8_t attr);
    void setAttr(int row, int col, uint8_t attr);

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
