#include "rt/appearance.h"
#include "rt/controls.h"
#include "rt/form.h"

namespace rt {

Frame::Frame(std::string name, int16_t index) : Control(ControlKind::Frame, std::move(name), index) {}

Rect Frame::interiorRect() const {
    Rect r = screenRect();
    return Rect{r.top + 1, r.left + 1, r.height - 2, r.width - 2};
}

void Frame::draw(DrawContext& ctx) const {
    const Rect& r = ctx.bounds;
    const Attr attr = textAttr(ctx.appearance);
    ctx.painter.fill(r, ' ', attr);
    ctx.painter.box(r, kSingleBox, attr);
    ctx.painter.caption(r.top, r.left + 1, caption(), attr, keyAttr(ctx.appearance), r.width - 2);
}

void Frame::setVisible(bool v) {
    if (visible() == v) return;
    Control::setVisible(v);
    // Everything inside goes with it, so the focus must not stay there.
    if (!v && form())
        for (const auto& c : form()->controls())
            if (c.get() != this && !c->shown()) form()->focusLost(c.get());
}

// The key goes to the first control after the frame in tab order that
// takes the focus: for a frame of swatches, its marked swatch.
void Frame::accessKeyPressed() {
    if (!form() || !shown()) return;
    if (Control* next = form()->nextTabStop(this, false)) next->SetFocus();
}

}  // namespace rt
