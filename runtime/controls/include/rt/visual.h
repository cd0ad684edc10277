// What a form and a control both have: a place, two colours and whether it
// is shown. Each setter marks the screen stale through changed().
#pragma once

#include <cstdint>

#include "rt/colour.h"
#include "rt/painter.h"

namespace rt {

class Visual {
public:
    virtual ~Visual() = default;

    int top() const { return top_; }
    int left() const { return left_; }
    int height() const { return height_; }
    int width() const { return width_; }
    void setTop(int v);
    void setLeft(int v);
    void setSize(int height, int width);
    void setBounds(int top, int left, int height, int width);

    int16_t foreColor() const { return foreColor_.value(); }
    int16_t backColor() const { return backColor_.value(); }
    void setForeColor(int16_t colour);  // 380 outside 0..15
    void setBackColor(int16_t colour);
    Attr colours() const { return {foreColor_, backColor_}; }

    bool visible() const { return visible_; }

protected:
    Visual(int height, int width, bool visible) : height_(height), width_(width), visible_(visible) {}
    // The screen must be composed again.
    virtual void changed() const = 0;
    // Stores `v`; false when it was so already. The caller marks the screen
    // stale once it has done what showing or hiding asks.
    bool storeVisible(bool v);

    int top_ = 0, left_ = 0, height_, width_;
    Colour foreColor_ = 0, backColor_ = 7;
    bool visible_;
};

}  // namespace rt
