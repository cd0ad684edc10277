#include <algorithm>
#include <cctype>

#include "rt/appearance.h"
#include "rt/controls.h"
#include "rt/cp437.h"

namespace rt {

ListBox::ListBox(std::string name, int16_t index) : Control(ControlKind::ListBox, std::move(name), index) {
    setTabStop(true);
}

void ListBox::AddEntry(std::string text) {
    entries_.add(std::move(text));
    changed();
}

int ListBox::visibleRows() const { return std::max(1, height() - 2); }

void ListBox::setSelectedIndex(int16_t value) {
    EntryList::validate(value, count());
    if (value == selected_) return;
    selected_ = value;
    ensureVisible();
    changed();
    raiseClick();
}

void ListBox::scrollTo(int top) {
    int maxTop = std::max(0, count() - visibleRows());
    top = std::clamp(top, 0, maxTop);
    if (top != topIndex_) {
        topIndex_ = top;
        changed();
    }
}

void ListBox::ensureVisible() {
    if (selected_ < 0) return;
    if (selected_ < topIndex_) scrollTo(selected_);
    else if (selected_ >= topIndex_ + visibleRows()) scrollTo(selected_ - visibleRows() + 1);
}

void ListBox::draw(DrawContext& ctx) const {
    const Rect& r = ctx.bounds;
    const Attr attr = colours();
    const Attr inverted = colours().inverse();
    ctx.painter.fill(r, ' ', attr);
    ctx.painter.box(r, kSingleBox, attr);
    const int rows = visibleRows(), textWidth = r.width - 2;
    for (int i = 0; i < rows; ++i) {
        int e = topIndex_ + i;
        if (e >= count()) break;
        Attr a = e == selected_ ? inverted : attr;
        ctx.painter.fill(Rect{r.top + 1 + i, r.left + 1, 1, textWidth}, ' ', a);
        ctx.painter.text(r.top + 1 + i, r.left + 1, entries_.at(e), a, textWidth);
    }
    if (!hasScrollBar()) return;
    const Attr bar = makeAttr(ctx.appearance.colour(ScrollbarFore), ctx.appearance.colour(ScrollbarBack));
    const int col = r.right() - 1, first = r.top + 1, last = r.top + rows;
    ctx.painter.put(first, col, cp437::kTriangleUp, bar);
    ctx.painter.put(last, col, cp437::kTriangleDown, bar);
    const int track = rows - 2;
    if (track <= 0) return;
    const int maxTop = count() - rows;
    const int thumb = maxTop > 0 ? (topIndex_ * (track - 1) + maxTop / 2) / maxTop : 0;
    for (int i = 0; i < track; ++i)
        ctx.painter.put(first + 1 + i, col, i == thumb ? cp437::kFullBlock : cp437::kLightShade, bar);
}

bool ListBox::cursorAt(const Rect& bounds, int& row, int& col) const {
    int line = selected_ < 0 ? 0 : selected_ - topIndex_;
    if (line < 0 || line >= visibleRows()) return false;
    row = bounds.top + 1 + line;
    col = bounds.left + 1;
    return true;
}

bool ListBox::handleKey(const KeyEvent& key) {
    if (count() == 0) return false;
    const std::optional<int> next = entries_.selectionAfter(selected_, key, std::max(1, visibleRows() - 1));
    if (next) setSelectedIndex(static_cast<int16_t>(*next));
    // A letter no entry starts with is the list's all the same.
    return next || EntryList::typesInitial(key);
}

void ListBox::mouse(const MouseEvent& ev, const Rect& r) {
    Control::mouse(ev, r);
    const int rows = visibleRows();
    if (ev.action == MouseAction::WheelUp) return scrollTo(topIndex_ - 1);
    if (ev.action == MouseAction::WheelDown) return scrollTo(topIndex_ + 1);
    if (ev.action != MouseAction::Press && ev.action != MouseAction::Drag) return;
    const int line = ev.row - r.top - 1;
    if (hasScrollBar() && ev.col == r.right() - 1) {
        if (ev.action != MouseAction::Press || line < 0 || line >= rows) return;
        if (line == 0) scrollTo(topIndex_ - 1);
        else if (line == rows - 1) scrollTo(topIndex_ + 1);
        else scrollTo(line < rows / 2 ? topIndex_ - (rows - 1) : topIndex_ + (rows - 1));
        return;
    }
    if (ev.col <= r.left || ev.col >= r.right() - 1) return;
    if (line < 0) {
        if (ev.action == MouseAction::Drag) scrollTo(topIndex_ - 1);
        return;
    }
    if (line >= rows) {
        if (ev.action == MouseAction::Drag) scrollTo(topIndex_ + 1);
        return;
    }
    int e = topIndex_ + line;
    if (e < count()) setSelectedIndex(static_cast<int16_t>(e));
}

}  // namespace rt
