#include "rt/form.h"

#include <algorithm>
#include <cctype>

#include "rt/appearance.h"
#include "rt/cp437.h"
#include "rt/error.h"
#include "rt/internal/form_host.h"
#include "rt/internal/title_bar.h"

namespace rt {

Form::Form(std::string name) : Visual(3, 10, false), name_(std::move(name)) {}
Form::~Form() = default;

void Form::changed() const {
    if (host_) host_->markStale();
}

void Form::setVisible(bool v) {
    if (!storeVisible(v)) return;
    if (v && !focused_) focused_ = firstFocusable();
    changed();
    if (host_ && v && loaded_) host_->activate(*this);
}

void Form::setWindowState(WindowState s) {
    state_ = s;
    changed();
}

void Form::adopt(std::unique_ptr<Control> c, Frame* container) {
    c->form_ = this;
    c->container_ = container;
    controls_.push_back(std::move(c));
    changed();
}

Control* Form::find(const std::string& name, int16_t index) const {
    for (const auto& c : controls_)
        if (c->name() == name && c->index() == index) return c.get();
    return nullptr;
}

Rect Form::controlRect(const Control& c) const {
    int top = top_ + 1, left = left_ + 1;
    if (c.container()) {
        Rect f = controlRect(*c.container());
        top = f.top + 1;
        left = f.left + 1;
    }
    return Rect{top + c.top(), left + c.left(), c.height(), c.width()};
}

Control* Form::controlAt(int row, int col) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if ((*it)->shown() && controlRect(**it).contains(row, col)) return it->get();
    return nullptr;
}

namespace {
std::vector<Control*> tabOrder(const std::vector<std::unique_ptr<Control>>& controls) {
    std::vector<Control*> order;
    for (const auto& c : controls) order.push_back(c.get());
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->tabIndex() < b->tabIndex(); });
    return order;
}
}  // namespace

Control* Form::nextTabStop(const Control* from, bool backwards) const {
    std::vector<Control*> order = tabOrder(controls_);
    const int n = static_cast<int>(order.size());
    if (n == 0) return nullptr;
    auto takes = [](const Control* c) { return c->tabStop() && c->canFocus(); };
    int start;
    auto pos = std::find(order.begin(), order.end(), from);
    if (pos != order.end()) {
        start = static_cast<int>(pos - order.begin());
    } else if (from) {
        // Not in the order: place it by its tab index.
        start = backwards ? n : -1;
        for (int i = 0; i < n; ++i)
            if (order[static_cast<size_t>(i)]->tabIndex() <= from->tabIndex()) start = backwards ? i + 1 : i;
        if (backwards) start = std::min(start, n);
    } else {
        start = backwards ? 0 : -1;
    }
    for (int step = 1; step <= n; ++step) {
        int i = backwards ? ((start - step) % n + n) % n : (start + step) % n;
        if (takes(order[static_cast<size_t>(i)])) return order[static_cast<size_t>(i)];
    }
    return nullptr;
}

Control* Form::firstFocusable() const { return nextTabStop(nullptr, false); }

CommandButton* Form::defaultButton() const {
    for (const auto& c : controls_)
        if (auto* b = dynamic_cast<CommandButton*>(c.get()); b && b->isDefault) return b;
    return nullptr;
}

CommandButton* Form::cancelButton() const {
    for (const auto& c : controls_)
        if (auto* b = dynamic_cast<CommandButton*>(c.get()); b && b->isCancel) return b;
    return nullptr;
}

void Form::focus(Control* c) {
    if (c == focused_) return;
    Control* old = focused_;
    focused_ = c;
    changed();
    if (old) old->raiseFocusOut();
    if (c && focused_ == c) c->raiseFocusIn();
}

void Form::focusLost(Control* c) {
    if (!focused_ || focused_ != c || c->canFocus()) return;
    Control* next = nextTabStop(c, false);
    focus(next);
}

bool Form::accessKey(char letter) {
    const char want = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (Control* c : tabOrder(controls_)) {
        if (c->accessKey() == want && c->shown() && c->enabled()) {
            c->accessKeyPressed();
            return true;
        }
    }
    return false;
}

void Form::key(const KeyEvent& k) {
    const bool shift = k.shift & shiftShift, ctrl = k.shift & shiftCtrl, alt = k.shift & shiftAlt;
    if (k.code == keyTab && !ctrl && !alt) {
        if (Control* next = nextTabStop(focused_, shift)) focus(next);
        return;
    }
    // Enter is the default button's wherever the focus is, before the
    // focused control sees the key; without one, a focused button takes it.
    if (k.code == keyEnter && k.shift == 0) {
        if (CommandButton* d = defaultButton(); d && d->canFocus()) {
            d->press();
            return;
        }
    }
    if (k.code == keyEscape && k.shift == 0) {
        if (CommandButton* c = cancelButton(); c && c->canFocus()) {
            c->press();
            return;
        }
    }
    if (alt && !ctrl) {
        const bool letter = (k.code >= keyA && k.code < keyA + 26) || (k.code >= key0 && k.code < key0 + 10);
        if (letter && accessKey(static_cast<char>(k.code))) return;
    }
    if (focused_ && focused_->shown()) focused_->handleKey(k);
}

void Form::mouse(const MouseEvent& m) {
    if (captured_ && (m.action == MouseAction::Drag || m.action == MouseAction::Release)) {
        Control* c = captured_;
        if (m.action == MouseAction::Release) captured_ = nullptr;
        if (c->shown()) c->mouse(m, controlRect(*c));
        return;
    }
    Control* c = controlAt(m.row, m.col);
    if (!c) return;
    if (m.action == MouseAction::Press) captured_ = c;
    if (m.action == MouseAction::Release) return;  // a release without its press
    c->mouse(m, controlRect(*c));
}

bool Form::cursor(int& row, int& col) const {
    if (!focused_ || !focused_->shown()) return false;
    return focused_->cursorAt(controlRect(*focused_), row, col);
}

void Form::draw(Painter& p, const AppearanceTable& a, bool active) const {
    const Rect r = rect();
    Attr border = colours();
    if (active) {
        border = hasTitleBar() ? makeAttr(a.colour(TitleBarFore), a.colour(TitleBarBack))
                               : makeAttr(a.colour(ActiveBorderFore), a.colour(ActiveBorderBack));
    }
    p.fill(r, ' ', colours());
    p.box(r, kSingleBox, border);
    const TitleBarLayout bar = titleBarOf(*this);
    if (!caption.empty()) p.text(bar.row, bar.captionCol, bar.caption, border, bar.captionLength);
    if (bar.controlBoxCol >= 0) p.put(bar.row, bar.controlBoxCol, cp437::kTripleBar, border);
    if (bar.maxCol >= 0) p.put(bar.row, bar.maxCol, cp437::kTriangleUp, border);
    if (bar.minCol >= 0) p.put(bar.row, bar.minCol, cp437::kTriangleDown, border);

    Painter inside = p.clipped(interiorRect());
    for (const auto& c : controls_) {
        if (!c->shown()) continue;
        Rect cr = controlRect(*c);
        Painter cp = c->container() ? inside.clipped(c->container()->interiorRect()) : inside;
        DrawContext ctx{cp, a, cr, active && focused_ == c.get(), active};
        c->draw(ctx);
    }
}

}  // namespace rt
