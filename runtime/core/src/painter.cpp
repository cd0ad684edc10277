#include "rt/painter.h"

#include <algorithm>

#include "rt/cp437.h"

namespace rt {

const BoxGlyphs kSingleBox = {cp437::kTopLeft,  cp437::kHorizontal, cp437::kTopRight,   cp437::kVertical,
                              cp437::kVertical, cp437::kBottomLeft, cp437::kHorizontal, cp437::kBottomRight};
const BoxGlyphs kDoubleBox = {cp437::kDoubleTopLeft,    cp437::kDoubleHorizontal,
                              cp437::kDoubleTopRight,   cp437::kDoubleVertical,
                              cp437::kDoubleVertical,   cp437::kDoubleBottomLeft,
                              cp437::kDoubleHorizontal, cp437::kDoubleBottomRight};

Rect Rect::intersect(const Rect& o) const {
    int t = std::max(top, o.top), l = std::max(left, o.left);
    int b = std::min(bottom(), o.bottom()), r = std::min(right(), o.right());
    return Rect{t, l, std::max(0, b - t), std::max(0, r - l)};
}

ParsedCaption parseCaption(std::string_view caption) {
    ParsedCaption p;
    for (size_t i = 0; i < caption.size(); ++i) {
        char c = caption[i];
        if (c == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&' && p.accessPos < 0) p.accessPos = static_cast<int>(p.text.size());
            p.text.push_back(caption[i]);
        } else {
            p.text.push_back(c);
        }
    }
    return p;
}

Painter::Painter(TextScreen& screen, Rect clip)
    : screen_(screen), clip_(clip.intersect(Rect{0, 0, screen.height(), screen.width()})) {}

Painter Painter::clipped(const Rect& r) const { return Painter(screen_, clip_.intersect(r)); }

void Painter::put(int row, int col, uint8_t ch, Attr attr) {
    if (clip_.contains(row, col)) screen_.at(row, col) = Cell{ch, attr};
}

void Painter::text(int row, int col, std::string_view s, Attr attr, int maxWidth) {
    int n = std::min(static_cast<int>(s.size()), maxWidth);
    for (int i = 0; i < n; ++i) put(row, col + i, static_cast<uint8_t>(s[static_cast<size_t>(i)]), attr);
}

void Painter::fill(const Rect& r, uint8_t ch, Attr attr) {
    Rect a = r.intersect(clip_);
    for (int row = a.top; row < a.bottom(); ++row)
        for (int col = a.left; col < a.right(); ++col) screen_.at(row, col) = Cell{ch, attr};
}

void Painter::box(const Rect& r, const BoxGlyphs& g, Attr attr) {
    if (r.height < 1 || r.width < 1) return;
    const int b = r.bottom() - 1, rt = r.right() - 1;
    for (int c = r.left + 1; c < rt; ++c) {
        put(r.top, c, g.top, attr);
        put(b, c, g.bottom, attr);
    }
    for (int row = r.top + 1; row < b; ++row) {
        put(row, r.left, g.left, attr);
        put(row, rt, g.right, attr);
    }
    put(r.top, r.left, g.topLeft, attr);
    put(r.top, rt, g.topRight, attr);
    put(b, r.left, g.bottomLeft, attr);
    put(b, rt, g.bottomRight, attr);
}

int Painter::caption(int row, int col, std::string_view cap, Attr attr, Attr keyAttr,
                     int maxWidth) {
    ParsedCaption p = parseCaption(cap);
    int n = std::min(static_cast<int>(p.text.size()), maxWidth);
    for (int i = 0; i < n; ++i)
        put(row, col + i, static_cast<uint8_t>(p.text[static_cast<size_t>(i)]),
            i == p.accessPos ? keyAttr : attr);
    return n;
}

}  // namespace rt
