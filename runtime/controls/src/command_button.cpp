#include "rt/appearance.h"
#include "rt/controls.h"
#include "rt/cp437.h"
#include "rt/form.h"

namespace rt {

CommandButton::CommandButton(std::string name, int16_t index)
    : Control(ControlKind::CommandButton, std::move(name), index) {
    setTabStop(true);
}

void CommandButton::press() { raiseClick(); }

void CommandButton::draw(DrawContext& ctx) const {
    const Rect& r = ctx.bounds;
    const AppearanceTable& a = ctx.appearance;
    const Colour back = colours().back();
    const Attr face = makeAttr(a.colour(ButtonFore), back);
    const Attr text = enabled() ? face : makeAttr(a.colour(DisabledFore), back);
    const Attr key = enabled() ? makeAttr(a.colour(AccessKeyFore), back) : text;
    ctx.painter.fill(r, ' ', face);

    // Double lines mark the button that Enter presses: the default button,
    // or on a form without one the focused button.
    bool enterTarget = false;
    if (form() && ctx.formActive) {
        const CommandButton* d = form()->defaultButton();
        enterTarget = d && d->canFocus() ? d == this : ctx.focused;
    }
    const BoxGlyphs& g = enterTarget ? kDoubleBox : kSingleBox;
    if (r.height >= 3) {
        if (a.flag(ThreeD)) {
            const Attr light = makeAttr(AppearanceTable::lightEdge(back), back);
            const Attr dark = makeAttr(AppearanceTable::darkEdge(back), back);
            const int b = r.bottom() - 1, rc = r.right() - 1;
            for (int c = r.left; c < rc; ++c) ctx.painter.put(r.top, c, c == r.left ? g.topLeft : g.top, light);
            for (int row = r.top + 1; row < b; ++row) {
                ctx.painter.put(row, r.left, g.left, light);
                ctx.painter.put(row, rc, g.right, dark);
            }
            ctx.painter.put(r.top, rc, g.topRight, dark);
            ctx.painter.put(b, r.left, g.bottomLeft, light);
            for (int c = r.left + 1; c <= rc; ++c) ctx.painter.put(b, c, c == rc ? g.bottomRight : g.bottom, dark);
        } else {
            ctx.painter.box(r, g, face);
        }
    }
    const int row = r.top + (r.height - 1) / 2;
    const int inner = r.height >= 3 ? r.width - 2 : r.width;
    const int innerLeft = r.height >= 3 ? r.left + 1 : r.left;
    const int len = static_cast<int>(parseCaption(caption()).text.size());
    const int col = innerLeft + (len < inner ? (inner - len) / 2 : 0);
    ctx.painter.caption(row, col, caption(), text, key, inner);
    if (ctx.focused && ctx.formActive) {
        ctx.painter.put(row, col - 1, cp437::kTriangleRight, face);
        ctx.painter.put(row, col + len, cp437::kTriangleLeft, face);
    }
}

bool CommandButton::cursorAt(const Rect&, int&, int&) const { return false; }

bool CommandButton::handleKey(const KeyEvent& key) {
    if (key.code == keySpace || (key.code == keyEnter && key.shift == 0)) {
        press();
        return true;
    }
    return false;
}

void CommandButton::mouse(const MouseEvent& ev, const Rect& r) {
    Control::mouse(ev, r);
    // The form sends the release to the control that got the press.
    if (ev.action == MouseAction::Release && r.contains(ev.row, ev.col)) press();
}

void CommandButton::accessKeyPressed() {
    if (!canFocus()) return;
    SetFocus();
    press();
}

}  // namespace rt
