#include "rt/appearance.h"
#include "rt/controls.h"
#include "rt/form.h"

namespace rt {

Label::Label(std::string name, int16_t index) : Control(ControlKind::Label, std::move(name), index) {}

void Label::draw(DrawContext& ctx) const {
    const Rect& r = ctx.bounds;
    const Attr attr = textAttr(ctx.appearance);
    const Attr key = keyAttr(ctx.appearance);
    ctx.painter.fill(r, ' ', attr);
    Rect text = r;
    if (border) {
        ctx.painter.box(r, kSingleBox, attr);
        text = Rect{r.top + 1, r.left + 1, r.height - 2, r.width - 2};
    }
    if (text.height <= 0 || text.width <= 0) return;
    const int row = border ? text.top + (text.height - 1) / 2 : text.top;
    const int len = static_cast<int>(parseCaption(caption()).text.size());
    int col = text.left;
    if (alignment == Align::Center && len < text.width) col += (text.width - len) / 2;
    ctx.painter.caption(row, col, caption(), attr, key, text.right() - col);
}

// A label's access key goes to the next control in tab order that takes the focus.
void Label::accessKeyPressed() {
    if (!form()) return;
    if (Control* next = form()->nextTabStop(this, false)) next->SetFocus();
}

}  // namespace rt
