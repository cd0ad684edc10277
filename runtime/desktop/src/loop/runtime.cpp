#include "rt/internal/runtime.h"

#include <algorithm>
#include <cassert>

#include "rt/internal/program_end.h"
#include "rt/error.h"
#include "rt/message_box.h"
#include "rt/printable.h"
#include "windows/window_manager_internal.h"

namespace rt {

namespace {
thread_local Runtime* g_current = nullptr;

struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

// A procedure that runs longer than this shows its progress, a frame at
// most every kFrameInterval; shorter ones show only their end result.
constexpr auto kBusyBeforeFrames = std::chrono::milliseconds(100);
constexpr auto kFrameInterval = std::chrono::milliseconds(16);
}  // namespace

Runtime::Runtime(Display& display, InputSource& input, int rows)
    : display_(display),
      input_(input),
      screen_(kScreenColumns, rows),
      previous_(g_current),
      windows_(std::make_unique<wm::WindowManager>(*this)) {
    g_current = this;
    busySince_ = lastPresent_ = clock();
    appearance_.setObserver(this, screen_.width());
}

Runtime::~Runtime() {
    popups_.clear();
    forms_.clear();
    graveyard_.clear();
    g_current = previous_;
}

Runtime& Runtime::current() {
    assert(g_current && "no runtime on this thread");
    return *g_current;
}

const TextScreen& Runtime::composedScreen() {
    takeDueSnapshot();
    if (stale_) {
        stale_ = false;
        if (!formsHidden_) compose(appearance_);  // the bare screen belongs to the program's prints
    }
    return screen_;
}

void Runtime::appearanceChanged(AppearanceChange change) {
    // A due snapshot waits for takeDueSnapshot(): no composing inside the table's write.
    if (change == AppearanceChange::Redraw) markStale();
}

// A write of 0 to entry 7 made the screen the desktop. The picture is taken
// before the desktop is drawn again or the bare screen changes, composed
// with the table as it stood at that write; unless nothing changed since
// the screen was last composed, when it is the screen as it stands.
void Runtime::takeDueSnapshot() {
    const AppearanceTable* asWritten = appearance_.snapshotDue();
    if (!asWritten) return;
    if (stale_ && !formsHidden_) compose(*asWritten);  // still stale: what changed since shows over it
    appearance_.takeSnapshot(screen_);
}

void Runtime::compose(const AppearanceTable& table) {
    Painter p(screen_, Rect{0, 0, screen_.height(), screen_.width()});
    drawDesktop(p, table);
    const Form* active = activeForm();
    for (const auto& f : forms_) {
        if (!f->loaded() || !f->visible()) continue;
        if (f->windowState() == WindowState::Minimized) {
            wm::drawIcon(p, *f, f.get() == active, table, windows_->iconRect(*f));
            continue;
        }
        f->draw(p, table, f.get() == active);
        if (f.get() == active) drawShadow(*f, table);
    }
    for (const auto& pop : popups_)
        if (!pop->closed) pop->draw(p, table);
}

void Runtime::drawDesktop(Painter& p, const AppearanceTable& table) {
    const auto& snap = table.snapshot();
    if (table.byte(DesktopPattern) == 0 && snap && snap->height() == screen_.height()) {
        screen_.cells() = snap->cells();
        return;
    }
    p.fill(Rect{0, 0, screen_.height(), screen_.width()}, table.byte(DesktopPattern),
           makeAttr(table.colour(DesktopFore), table.colour(DesktopBack)));
}

// Two columns to the right and one row below; the cells keep their
// characters in dark grey on black.
void Runtime::drawShadow(const Form& f, const AppearanceTable& table) {
    if (!table.flag(WindowShadow) || f.width() < 3 || f.height() < 2) return;
    const Rect r = f.rect();
    constexpr Attr kShadow = makeAttr(8, 0);
    for (int row = r.top + 1; row <= r.bottom(); ++row)
        for (int col = r.right(); col < r.right() + 2; ++col) screen_.setAttr(row, col, kShadow);
    for (int col = r.left + 2; col < r.right(); ++col) screen_.setAttr(r.bottom(), col, kShadow);
}

// The form's rectangle, with its shadow where one is drawn, on the screen.
std::optional<Rect> Runtime::withShadow(const Form& f) const {
    Rect r = f.rect();
    if (appearance_.flag(WindowShadow) && f.width() >= 3 && f.height() >= 2) {
        r.height += 1;
        r.width += 2;
    }
    r = r.intersect(Rect{0, 0, screen_.height(), screen_.width()});
    if (r.height <= 0 || r.width <= 0) return std::nullopt;
    return r;
}

KeepInView Runtime::keepInView() {
    KeepInView v;
    if (formsHidden_) return v;
    Form* f = activeForm();
    if (const Popup* p = topPopup()) v.popup = p->area();
    else if (f && f->modal) v.popup = withShadow(*f);
    if (!f) return v;
    if (f->windowState() == WindowState::Minimized) {
        v.icon = windows_->iconRect(*f);
    } else {
        v.window = withShadow(*f);
        if (const Control* c = f->focused(); c && c->shown()) v.focus = f->controlRect(*c);
    }
    // The least a view must hold: whatever may open over the window (its
    // lists, its window menu) and what is open, so that no key opens
    // something the user cannot see.
    Rect least;
    auto need = [&least](int height, int width) {
        least.height = std::max(least.height, height);
        least.width = std::max(least.width, width);
    };
    for (const auto& r : {v.popup, v.icon})
        if (r) need(r->height, r->width);
    if (f->controlBox) {
        const Rect menu = wm::windowMenuSize();
        need(menu.height, menu.width);
    }
    for (const auto& c : f->controls())
        if (const auto* combo = dynamic_cast<const ComboBox*>(c.get()); combo && combo->shown())
            need(combo->listHeight(rows()), combo->width());
    if (least.height == 0 && v.focus) need(v.focus->height, v.focus->width);
    if (least.height > 0) v.least = least;
    return v;
}

CursorState Runtime::cursor() {
    CursorState c;
    if (formsHidden_) return c;
    for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
        if (!(*it)->closed) {
            c.visible = (*it)->cursor(c.row, c.col);
            return c;
        }
    if (const Form* f = activeForm(); f && f->windowState() == WindowState::Normal)
        c.visible = f->cursor(c.row, c.col);
    if (c.visible && !screen_.contains(c.row, c.col)) c.visible = false;
    return c;
}

void Runtime::present() {
    const TextScreen& frame = composedScreen();
    display_.keepInView(keepInView());
    display_.present(frame, cursor());
    lastPresent_ = clock();
}

Form& Runtime::load(std::unique_ptr<Form> form) {
    Form& f = *form;
    forms_.push_back(std::move(form));
    f.host_ = this;
    f.markLoaded(true);
    markStale();
    if (f.onLoad) f.onLoad();
    return f;
}

void Runtime::unload(Form& form) {
    if (!form.loaded() || form.unloading) return;  // ignored while its Unload runs
    form.unloading = true;
    int16_t cancel = 0;
    try {
        if (form.onUnload) form.onUnload(cancel);
    } catch (...) {
        form.unloading = false;
        throw;
    }
    form.unloading = false;
    if (cancel != 0 || !form.loaded()) return;
    closePopups();
    if (mouseForm_ == &form) mouseForm_ = nullptr;
    form.markLoaded(false);
    form.visible_ = false;
    if (active_ == &form) active_ = nullptr;
    auto it = std::find_if(forms_.begin(), forms_.end(), [&](const auto& p) { return p.get() == &form; });
    if (it != forms_.end()) {
        graveyard_.push_back(std::move(*it));
        forms_.erase(it);
    }
    markStale();
}

int Runtime::loadedCount() const {
    return static_cast<int>(std::count_if(forms_.begin(), forms_.end(), [](const auto& f) { return f->loaded(); }));
}

Form* Runtime::modalForm() const {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        if ((*it)->modal && (*it)->loaded() && (*it)->visible()) return it->get();
    return nullptr;
}

Form* Runtime::activeForm() const {
    if (Form* m = modalForm()) return m;
    if (active_ && active_->loaded() && active_->visible()) return active_;
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        if ((*it)->loaded() && (*it)->visible()) return it->get();
    return nullptr;
}

void Runtime::activate(Form& form) {
    active_ = &form;
    auto it = std::find_if(forms_.begin(), forms_.end(), [&](const auto& p) { return p.get() == &form; });
    if (it != forms_.end() && it + 1 != forms_.end() && !(modalForm() && !form.modal)) {
        auto owned = std::move(*it);
        forms_.erase(it);
        forms_.push_back(std::move(owned));
    }
    markStale();
}

Form* Runtime::formAt(int row, int col) const {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        Form& f = **it;
        if (!f.loaded() || !f.visible()) continue;
        if (f.windowState() == WindowState::Minimized) {
            if (windows_->iconRect(f).contains(row, col)) return it->get();
            continue;
        }
        if (f.rect().contains(row, col)) return it->get();
    }
    return nullptr;
}

Popup& Runtime::openPopup(std::unique_ptr<Popup> popup) {
    popups_.push_back(std::move(popup));
    markStale();
    return *popups_.back();
}

void Runtime::closePopups() {
    for (auto& p : popups_) p->closed = true;
    markStale();
}

Popup* Runtime::topPopup() const {
    for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
        if (!(*it)->closed) return it->get();
    return nullptr;
}

void Runtime::closeActiveForm() {
    closePopups();
    Form* f = activeForm();
    if (!f) return;
    if (f->modal) {
        // A modal box closes as its Esc would.
        f->key(KeyEvent{keyEscape, 0, 0});
        return;
    }
    unload(*f);
}

void Runtime::dispatch(const InputEvent& ev) {
    DepthGuard guard(depth_);
    if (const auto* k = std::get_if<KeyEvent>(&ev)) {
        // Close commands and the repaint work whatever is open.
        if (wm::isCloseCommand(*k)) return closeActiveForm();
        if (isCtrlLetter(*k, 'L')) {
            display_.invalidate();
            markStale();
            return;
        }
        if (Popup* p = topPopup()) {
            if (p->key(*k)) return;
        }
        Form* f = activeForm();
        if (!f) return;
        if (windows_->key(*f, *k)) return;
        if (f->windowState() == WindowState::Minimized) return;
        f->key(*k);
        return;
    }
    if (const auto* m = std::get_if<MouseEvent>(&ev)) {
        if (!admitMouse(*m)) return;
        if (Popup* p = topPopup()) {
            if (p->mouse(*m)) return;
        }
        Form* f = mouseForm_;
        if (f && (m->action == MouseAction::Drag || m->action == MouseAction::Release)) {
            if (m->action == MouseAction::Release) mouseForm_ = nullptr;
            if (!f->loaded()) return;
            // A box opened by the press keeps the rest of the drag from the form behind.
            if (Form* modal = modalForm(); modal && modal != f) return;
        } else {
            f = formAt(m->row, m->col);
            if (!f) return;
            if (Form* modal = modalForm(); modal && modal != f) return;
            if (m->action == MouseAction::Press) {
                mouseForm_ = f;
                if (f != activeForm()) activate(*f);
            }
        }
        if (windows_->mouse(*f, *m)) return;
        if (f->windowState() == WindowState::Minimized) return;
        f->mouse(*m);
        return;
    }
    if (std::holds_alternative<ResizeEvent>(ev) || std::holds_alternative<RepaintEvent>(ev)) {
        display_.invalidate();
        markStale();
        return;
    }
    if (std::holds_alternative<CloseEvent>(ev)) closeActiveForm();
}

// Only the left button presses, picks and drags, and the wheel scrolls; the
// other buttons do nothing. A drag or release counts only after its press.
bool Runtime::admitMouse(const MouseEvent& m) {
    switch (m.action) {
    case MouseAction::Press:
        if (m.button != MouseButton::Left) return false;
        leftDown_ = true;
        return true;
    case MouseAction::Drag: return leftDown_ && m.button == MouseButton::Left;
    case MouseAction::Release:
        // Some terminals do not say which button went up.
        if (!leftDown_ || (m.button != MouseButton::Left && m.button != MouseButton::None)) return false;
        leftDown_ = false;
        return true;
    case MouseAction::Move:
    case MouseAction::WheelUp:
    case MouseAction::WheelDown: return true;
    }
    return false;
}

void Runtime::collectGarbage() {
    graveyard_.clear();
    popups_.erase(std::remove_if(popups_.begin(), popups_.end(), [](const auto& p) { return p->closed; }),
                  popups_.end());
}

void Runtime::runLoop(const std::function<bool()>& done) {
    while (loadedCount() > 0) {
        present();
        std::optional<InputEvent> ev = input_.waitEvent();
        busySince_ = clock();
        if (!ev) throw ProgramEnd{1};
        dispatch(*ev);
        if (depth_ == 0) collectGarbage();
        if (done && done()) return;
    }
}

int16_t Runtime::processEvents() {
    composedScreen();
    const auto now = clock();
    if (now - busySince_ >= kBusyBeforeFrames && now - lastPresent_ >= kFrameInterval) present();
    return static_cast<int16_t>(loadedCount());
}

int Runtime::runProgram(const std::function<std::unique_ptr<Form>()>& startupForm) {
    int code = 0;
    busySince_ = lastPresent_ = clock();
    try {
        try {
            std::unique_ptr<Form> form = startupForm();
            // Known before Load runs, so an error in Load is reported under it.
            programCaption_ = form->caption;
            Form& f = load(std::move(form));
            if (f.loaded()) f.setVisible(true);
            runLoop(nullptr);
        } catch (const RuntimeError& e) {
            reportUntrapped(e.number(), e.text());
            code = 1;
        }
    } catch (const ProgramEnd& end) {
        code = end.exitCode;
    }
    closeAllFilesAtEnd();
    return code;
}

void Runtime::reportUntrapped(int number, const std::string& text) {
    // Printed on standard error at the end, under the same rule as every
    // line that could carry an outside string.
    errorLine_ = "Run-time error " + std::to_string(number) + ": " + printableText(text);
    takeDueSnapshot();
    closePopups();
    formsHidden_ = false;
    markStale();
    if (reportsOnScreen) {
        try {
            messageBox(text, buttonsOk, programCaption_);
        } catch (const RuntimeError&) {
            // The report itself failed: the line on standard error still tells.
        }
    }
}

}  // namespace rt
