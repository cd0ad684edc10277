// Drawing helpers shared by the controls: clipped boxes and captions with
// access keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rt/screen.h"

namespace rt {

struct Rect {
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
    int bottom() const { return top + height; }  // one past
    int right() const { return left + width; }   // one past
    bool contains(int row, int col) const {
        return row >= top && row < bottom() && col >= left && col < right();
    }
    Rect intersect(const Rect& o) const;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A caption's shown text ("&" removed, "&&" as "&") and the position of its
// access key in that text (-1 for none).
struct ParsedCaption {
    std::string text;
    int accessPos = -1;
    char accessKey() const { return accessPos < 0 ? 0 : text[static_cast<size_t>(accessPos)]; }
};
ParsedCaption parseCaption(std::string_view caption);

struct BoxGlyphs {
    uint8_t topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight;
};
extern const BoxGlyphs kSingleBox;
extern const BoxGlyphs kDoubleBox;

class Painter {
public:
    Painter(TextScreen& screen, Rect clip);

    TextScreen& screen() { return screen_; }
    const Rect& clip() const { return clip_; }
    Painter clipped(const Rect& r) const;

    void put(int row, int col, uint8_t ch, Attr attr);
    void text(int row, int col, std::string_view s, Attr attr, int maxWidth = 1 << 20);
    void fill(const Rect& r, uint8_t ch, Attr attr);
    void box(const Rect& r, const BoxGlyphs& g, Attr attr);
    // Draws a caption, its access key in keyAttr; returns the width drawn.
    int caption(int row, int col, std::string_view caption, Attr attr, Attr keyAttr,
                int maxWidth = 1 << 20);

private:
    TextScreen& screen_;
    Rect clip_;
};

}  // namespace rt
