#include "rt/appearance.h"
#include "rt/controls.h"
#include "rt/cp437.h"
#include "rt/error.h"

namespace rt {

CheckBox::CheckBox(std::string name, int16_t index) : Control(ControlKind::CheckBox, std::move(name), index) {
    setTabStop(true);
}

void CheckBox::setValue(int16_t v) {
    if (v < 0 || v > 2) raiseError(errInvalidPropertyValue);
    if (v == value_) return;
    value_ = v;
    changed();
    raiseClick();
}

void CheckBox::toggle() { setValue(value_ == 1 ? 0 : 1); }

void CheckBox::draw(DrawContext& ctx) const {
    const Rect& r = ctx.bounds;
    const Attr attr = textAttr(ctx.appearance);
    ctx.painter.fill(r, ' ', attr);
    const uint8_t mark = value_ == 1 ? 'X' : value_ == 2 ? cp437::kMediumShade : ' ';
    ctx.painter.put(r.top, r.left, '[', attr);
    ctx.painter.put(r.top, r.left + 1, mark, attr);
    ctx.painter.put(r.top, r.left + 2, ']', attr);
    ctx.painter.caption(r.top, r.left + 4, caption(), attr, keyAttr(ctx.appearance), r.width - 4);
}

bool CheckBox::cursorAt(const Rect& bounds, int& row, int& col) const {
    row = bounds.top;
    col = bounds.left + 1;
    return true;
}

bool CheckBox::handleKey(const KeyEvent& key) {
    if (key.code != keySpace) return false;
    toggle();
    return true;
}

void CheckBox::mouse(const MouseEvent& ev, const Rect& r) {
    Control::mouse(ev, r);
    // The form sends the release to the control that got the press.
    if (ev.action == MouseAction::Release && r.contains(ev.row, ev.col)) toggle();
}

void CheckBox::accessKeyPressed() {
    if (!canFocus()) return;
    SetFocus();
    toggle();
}

}  // namespace rt
