#include "rt/appearance.h"
#include "rt/controls.h"

namespace rt {

PictureBox::PictureBox(std::string name, int16_t index)
    : Control(ControlKind::PictureBox, std::move(name), index) {}

// The kept image starts as the box filled with its back colour; it is made
// only once something is printed, so a box never printed on follows its colour.
void PictureBox::ensureImage() {
    if (imageHeight_ == height() && imageWidth_ == width() && !image_.empty()) return;
    imageHeight_ = height();
    imageWidth_ = width();
    image_.assign(static_cast<size_t>(imageHeight_) * imageWidth_, Cell{' ', colours()});
}

void PictureBox::ClearPicture() {
    ensureImage();
    for (auto& c : image_) c = Cell{' ', colours()};
    printRow_ = 0;
    printCol_ = 0;
    changed();
}

void PictureBox::PrintLine(std::string_view text) {
    ensureImage();
    if (printRow_ >= 0 && printRow_ < imageHeight_) {
        int col = printCol_;
        for (char ch : text) {
            if (col >= imageWidth_) break;  // nothing wraps and nothing scrolls
            image_[static_cast<size_t>(printRow_) * imageWidth_ + col++] = Cell{static_cast<uint8_t>(ch), colours()};
        }
    }
    ++printRow_;
    printCol_ = 0;
    changed();
}

void PictureBox::draw(DrawContext& ctx) const {
    const Rect& r = ctx.bounds;
    if (image_.empty() || imageHeight_ != r.height || imageWidth_ != r.width) {
        ctx.painter.fill(r, ' ', colours());
    } else {
        for (int row = 0; row < imageHeight_; ++row)
            for (int col = 0; col < imageWidth_; ++col) {
                const Cell& c = image_[static_cast<size_t>(row) * imageWidth_ + col];
                ctx.painter.put(r.top + row, r.left + col, c.ch, c.attr);
            }
    }
    if (border) ctx.painter.box(r, kSingleBox, colours());
}

bool PictureBox::handleKey(const KeyEvent& key) {
    raiseKeyDown(key.code, key.shift);
    return true;
}

void PictureBox::mouse(const MouseEvent& ev, const Rect& r) {
    Control::mouse(ev, r);
    if (ev.action == MouseAction::Release && r.contains(ev.row, ev.col)) raiseClick();
}

}  // namespace rt
