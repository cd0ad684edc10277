#include "rt/screen.h"

namespace rt {

TextScreen::TextScreen(int width, int height)
    : width_(width), height_(height), cells_(static_cast<size_t>(width) * height) {}

void TextScreen::put(int row, int col, uint8_t ch, Attr attr) {
    if (contains(row, col)) cells_[index(row, col)] = Cell{ch, attr};
}

void TextScreen::putText(int row, int col, std::string_view text, Attr attr) {
    for (char c : text) put(row, col++, static_cast<uint8_t>(c), attr);
}

void TextScreen::fill(int row, int col, int height, int width, uint8_t ch, Attr attr) {
    for (int r = row; r < row + height; ++r)
        for (int c = col; c < col + width; ++c) put(r, c, ch, attr);
}

void TextScreen::setAttr(int row, int col, Attr attr) {
    if (contains(row, col)) cells_[index(row, col)].attr = attr;
}

std::string TextScreen::rowText(int row) const {
    std::string s;
    if (row < 0 || row >= height_) return s;
    s.reserve(width_);
    for (int c = 0; c < width_; ++c) s.push_back(static_cast<char>(at(row, c).ch));
    return s;
}

}  // namespace rt
