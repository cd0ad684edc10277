#include <algorithm>
#include <cctype>

#include "rt/appearance.h"
#include "rt/controls.h"
#include "rt/cp437.h"
#include "rt/form.h"
#include "rt/internal/form_host.h"

namespace rt {

// The open list of a drop-down combo box: drawn above everything, framed in
// the Active Border colours since it has no title-bar elements.
class ComboDropDown : public Popup {
public:
    ComboDropDown(FormHost& host, ComboBox& box)
        : host_(host), box_(box), highlight_(std::max<int>(0, box.selectedIndex())) {
        const Rect anchor = box.screenRect();
        const int rows = host.rows();
        const int h = box.listHeight(rows);
        rect_ = Rect{anchor.bottom(), anchor.left, h, anchor.width};
        if (rect_.bottom() > rows && anchor.top - h >= 0) rect_.top = anchor.top - h;
        rect_.top = std::clamp(rect_.top, 0, std::max(0, rows - h));
        visible_ = h - 2;
        top_ = std::clamp(highlight_ - visible_ + 1, 0, std::max(0, box.count() - visible_));
    }

    void draw(Painter& p, const AppearanceTable& a) const override {
        const Attr border = makeAttr(a.colour(ActiveBorderFore), a.colour(ActiveBorderBack));
        const Attr attr = box_.colours();
        const Attr inverted = box_.colours().inverse();
        p.fill(rect_, ' ', attr);
        p.box(rect_, kSingleBox, border);
        for (int i = 0; i < visible_ && top_ + i < box_.count(); ++i) {
            const int e = top_ + i;
            const Attr at = e == highlight_ ? inverted : attr;
            p.fill(Rect{rect_.top + 1 + i, rect_.left + 1, 1, rect_.width - 2}, ' ', at);
            p.text(rect_.top + 1 + i, rect_.left + 1, box_.entry(e), at, rect_.width - 2);
        }
    }

    std::optional<Rect> area() const override { return rect_; }

    bool cursor(int& row, int& col) const override {
        row = rect_.top + 1 + highlight_ - top_;
        col = rect_.left + 1;
        return true;
    }

    bool key(const KeyEvent& k) override {
        const int last = box_.count() - 1;
        const bool alt = (k.shift & shiftAlt) != 0;
        switch (k.code) {
        case keyEscape: close(false); return true;
        case keyEnter:
        case keyTab:
        case keyF4: close(true); return true;
        case keyUp:
            if (alt) close(true);
            else move(highlight_ - 1);
            return true;
        case keyDown:
            if (alt) close(true);
            else move(highlight_ + 1);
            return true;
        case keyHome: move(0); return true;
        case keyEnd: move(last); return true;
        case keyPageUp: move(highlight_ - (visible_ - 1)); return true;
        case keyPageDown: move(highlight_ + (visible_ - 1)); return true;
        default: break;
        }
        if (k.ch > ' ') {
            if (int e = box_.entries_.nextWithInitial(highlight_, k.ch); e >= 0) move(e);
        }
        return true;  // the open list keeps every key to itself
    }

    bool mouse(const MouseEvent& m) override {
        const int line = m.row - rect_.top - 1;
        const bool inside = rect_.contains(m.row, m.col);
        if (m.action == MouseAction::WheelUp || m.action == MouseAction::WheelDown) {
            move(highlight_ + (m.action == MouseAction::WheelUp ? -1 : 1));
            return true;
        }
        if (!inside) {
            if (m.action == MouseAction::Press) {
                // A press on the box itself closes the list, as it opened it.
                close(false);
            }
            return true;
        }
        if (line >= 0 && line < visible_ && top_ + line < box_.count()) {
            highlight_ = top_ + line;
            host_.markStale();
            if (m.action == MouseAction::Release) close(true);
        }
        return true;
    }

private:
    void move(int to) {
        if (box_.count() == 0) return;
        highlight_ = std::clamp(to, 0, box_.count() - 1);
        if (highlight_ < top_) top_ = highlight_;
        if (highlight_ >= top_ + visible_) top_ = highlight_ - visible_ + 1;
        host_.markStale();
    }

    void close(bool pick) {
        closed = true;
        box_.dropped_ = false;
        host_.markStale();
        if (pick && box_.count() > 0) box_.setSelectedIndex(static_cast<int16_t>(highlight_));
    }

    FormHost& host_;
    ComboBox& box_;
    Rect rect_;
    int highlight_;
    int top_ = 0;
    int visible_ = 1;
};

ComboBox::ComboBox(std::string name, int16_t index) : Control(ControlKind::ComboBox, std::move(name), index) {
    setTabStop(true);
}

void ComboBox::AddEntry(std::string text) {
    entries_.add(std::move(text));
    changed();
}

void ComboBox::setSelectedIndex(int16_t value) {
    EntryList::validate(value, count());
    if (value == selected_) return;
    selected_ = value;
    changed();
    raiseClick();
}

int ComboBox::listHeight(int screenRows) const { return std::min(count(), std::max(1, screenRows - 2)) + 2; }

void ComboBox::openList() {
    // The list may have been closed from outside (a close request, hidden
    // forms); an open list takes all input, so it is shut when we get here.
    FormHost* host = form() ? form()->host() : nullptr;
    if (!host || (dropped_ && host->topPopup()) || count() == 0) return;
    dropped_ = true;
    host->openPopup(std::make_unique<ComboDropDown>(*host, *this));
}

void ComboBox::draw(DrawContext& ctx) const {
    const Rect& r = ctx.bounds;
    const Attr attr = textAttr(ctx.appearance);
    const Attr textA = ctx.focused ? colours().inverse() : attr;
    ctx.painter.fill(r, ' ', attr);
    ctx.painter.fill(Rect{r.top, r.left, 1, r.width - 1}, ' ', textA);
    if (selected_ >= 0) ctx.painter.text(r.top, r.left, entries_.at(selected_), textA, r.width - 2);
    ctx.painter.put(r.top, r.right() - 1, cp437::kArrowDown, attr);
}

bool ComboBox::cursorAt(const Rect& bounds, int& row, int& col) const {
    row = bounds.top;
    col = bounds.left;
    return true;
}

bool ComboBox::handleKey(const KeyEvent& key) {
    const bool alt = (key.shift & shiftAlt) != 0;
    if (key.code == keyF4 || key.code == keySpace || (alt && (key.code == keyDown || key.code == keyUp))) {
        openList();
        return true;
    }
    if (count() == 0) return false;
    const std::optional<int> next = entries_.selectionAfter(selected_, key, 0);
    if (next) setSelectedIndex(static_cast<int16_t>(*next));
    return next.has_value();
}

void ComboBox::mouse(const MouseEvent& ev, const Rect& r) {
    Control::mouse(ev, r);
    if (ev.action == MouseAction::Press) openList();
}

}  // namespace rt
