#include <algorithm>
#include <cctype>

#include "rt/appearance.h"
#include "rt/controls.h"
#include "rt/error.h"
#include "rt/form.h"
#include "rt/internal/form_host.h"

namespace rt {

Control::Control(ControlKind kind, std::string name, int16_t index)
    : Visual(1, 1, true), kind_(kind), name_(std::move(name)), index_(index) {}

void Control::setVisible(bool v) {
    if (!storeVisible(v)) return;
    changed();
    if (!v && form_) form_->focusLost(this);
}

void Control::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    changed();
    if (!e && form_) form_->focusLost(this);
}

void Control::setTabStop(bool t) { tabStop_ = t; }

void Control::setCaption(std::string caption) {
    caption_ = std::move(caption);
    changed();
}

char Control::accessKey() const {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(parseCaption(caption_).accessKey())));
}

bool Control::shown() const {
    for (const Control* c = this; c; c = c->container_)
        if (!c->visible_) return false;
    return true;
}

bool Control::canFocus() const { return shown() && enabled_; }

void Control::SetFocus() {
    if (form_ && canFocus()) form_->focus(this);
}

Rect Control::screenRect() const { return form_ ? form_->controlRect(*this) : Rect{top_, left_, height_, width_}; }

bool Control::cursorAt(const Rect&, int&, int&) const { return false; }

bool Control::handleKey(const KeyEvent&) { return false; }

void Control::mouse(const MouseEvent& ev, const Rect&) {
    if (ev.action == MouseAction::Press && canFocus()) SetFocus();
}

void Control::accessKeyPressed() {
    if (canFocus()) SetFocus();
}

void Control::raiseClick() {
    int16_t i = index_;
    if (onClick) onClick(i);
}

void Control::raiseFocusIn() {
    int16_t i = index_;
    if (onFocusIn) onFocusIn(i);
}

void Control::raiseFocusOut() {
    int16_t i = index_;
    if (onFocusOut) onFocusOut(i);
}

void Control::raiseKeyDown(int16_t code, int16_t shift) {
    int16_t i = index_;
    if (onKeyDown) onKeyDown(i, code, shift);
}

void Control::changed() const {
    if (FormHost* host = form_ ? form_->host() : nullptr) host->markStale();
}

Attr Control::textAttr(const AppearanceTable& a) const {
    return makeAttr(enabled_ ? foreColor_ : a.colour(DisabledFore), backColor_);
}

Attr Control::keyAttr(const AppearanceTable& a) const {
    return enabled_ ? makeAttr(a.colour(AccessKeyFore), backColor_) : textAttr(a);
}

void EntryList::validate(int16_t value, int count) {
    if (value < -1 || value >= count) raiseError(errInvalidPropertyValue);
}

int EntryList::nextWithInitial(int from, uint8_t ch) const {
    const int n = count(), want = std::toupper(ch);
    for (int step = 1; step <= n; ++step) {
        const int e = ((from < 0 ? -1 : from) + step) % n;
        const std::string& s = at(e);
        if (!s.empty() && std::toupper(static_cast<unsigned char>(s[0])) == want) return e;
    }
    return -1;
}

std::optional<int> EntryList::selectionAfter(int selected, const KeyEvent& key, int page) const {
    const int last = count() - 1, cur = selected;
    switch (key.code) {
    case keyUp: return cur < 0 ? 0 : std::max(0, cur - 1);
    case keyDown: return cur < 0 ? 0 : std::min(last, cur + 1);
    case keyHome: return 0;
    case keyEnd: return last;
    case keyPageUp:
        if (page > 0) return cur < 0 ? 0 : std::max(0, cur - page);
        break;
    case keyPageDown:
        if (page > 0) return cur < 0 ? 0 : std::min(last, cur + page);
        break;
    default: break;
    }
    if (!typesInitial(key)) return std::nullopt;
    if (const int e = nextWithInitial(cur, key.ch); e >= 0) return e;
    return std::nullopt;
}

}  // namespace rt
