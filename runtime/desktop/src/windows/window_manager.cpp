// The window commands (restore, move, size, minimize, maximize, close) and
// the keys and mouse presses on a form's frame that lead to them.
#include <algorithm>

#include "rt/internal/title_bar.h"
#include "window_manager_internal.h"

namespace rt {

namespace wm {

namespace {
constexpr auto kDoubleClick = std::chrono::milliseconds(500);
constexpr int kIconSlotWidth = 12;
constexpr int kIconHeight = 4;
}  // namespace

bool isCloseCommand(const KeyEvent& k) {
    const bool ctrl = k.shift & shiftCtrl, alt = k.shift & shiftAlt;
    if (k.code == keyF4 && (ctrl || alt)) return true;
    return ctrl && !alt && k.code == keyA + ('C' - 'A');
}

Rect keepOnScreen(Rect r, int rows, int columns) {
    r.top = std::clamp(r.top, 0, std::max(0, rows - r.height));
    r.left = std::clamp(r.left, 0, std::max(0, columns - r.width));
    return r;
}

bool WindowManager::loaded(const Form* f) const {
    for (const auto& p : rt_.forms())
        if (p.get() == f) return p->loaded();
    return false;
}

bool WindowManager::maximized(Form& f) {
    if (!f.placement.restored) return false;
    // Moved or sized by the program, or gone: no longer maximized.
    if (!loaded(&f) || f.rect() != Rect{0, 0, rt_.rows(), rt_.columns()}) {
        f.placement.restored.reset();
        return false;
    }
    return true;
}

bool WindowManager::available(Form& f, WindowCommand c) {
    const bool minimized = f.windowState() == WindowState::Minimized;
    const bool big = maximized(f);
    switch (c) {
    case WindowCommand::Restore: return minimized || big;
    case WindowCommand::Move: return minimized || !big;
    case WindowCommand::Size: return !minimized && !big && isSizable(f.borderStyle);
    case WindowCommand::Minimize: return !minimized && f.minButton;
    case WindowCommand::Maximize: return !minimized && !big && f.maxButton;
    case WindowCommand::Close: return true;
    }
    return false;
}

void WindowManager::run(Form& f, WindowCommand c) {
    if (!f.loaded() || !available(f, c)) return;
    switch (c) {
    case WindowCommand::Restore: restore(f); break;
    case WindowCommand::Move: track(f, Tracking::MoveByKeys); break;
    case WindowCommand::Size: track(f, Tracking::SizeByKeys); break;
    case WindowCommand::Minimize: minimize(f); break;
    case WindowCommand::Maximize: maximize(f); break;
    case WindowCommand::Close: rt_.unload(f); break;
    }
}

// The form keeps its place, size and focus while it is an icon.
void WindowManager::minimize(Form& f) {
    rt_.closePopups();
    f.setWindowState(WindowState::Minimized);
    if (!f.placement.iconSlot) f.placement.iconSlot = freeIconSlot();
    rt_.activate(f);
}

void WindowManager::restore(Form& f) {
    rt_.closePopups();
    if (f.windowState() == WindowState::Minimized) {
        f.setWindowState(WindowState::Normal);
        // A form no longer minimized gives up its slot and its place.
        f.placement.iconSlot.reset();
        f.placement.iconPlace.reset();
    } else if (maximized(f)) {
        const Rect r = *f.placement.restored;
        f.placement.restored.reset();
        f.setSize(r.height, r.width);
        f.setTop(r.top);
        f.setLeft(r.left);
    }
    rt_.activate(f);
}

void WindowManager::maximize(Form& f) {
    rt_.closePopups();
    const Rect before = f.rect();
    f.setTop(0);
    f.setLeft(0);
    f.setSize(rt_.rows(), rt_.columns());
    f.placement.restored = before;
    rt_.activate(f);
}

void WindowManager::openMenu(Form& f) { rt_.openPopup(makeWindowMenu(*this, f)); }

void WindowManager::track(Form& f, Tracking how, int row, int col) {
    rt_.openPopup(makeTracker(*this, f, how, row, col));
}

int WindowManager::freeIconSlot() const {
    auto taken = [&](int s) {
        return std::any_of(rt_.forms().begin(), rt_.forms().end(),
                           [s](const auto& form) { return form->loaded() && form->placement.iconSlot == s; });
    };
    int slot = 0;
    while (taken(slot)) ++slot;
    return slot;
}

Rect WindowManager::iconRect(const Form& f) const {
    if (f.placement.iconPlace) return keepOnScreen(*f.placement.iconPlace, rt_.rows(), rt_.columns());
    const int slot = f.placement.iconSlot ? *f.placement.iconSlot : freeIconSlot();
    // Bottom left first, then rightwards, then a row of icons higher up.
    const int perRow = std::max(1, rt_.columns() / kIconSlotWidth);
    const int top = rt_.rows() - kIconHeight * (1 + slot / perRow);
    return Rect{std::max(0, top), (slot % perRow) * kIconSlotWidth, kIconHeight, kIconSlotWidth};
}

void WindowManager::moveIcon(Form& f, Rect r) {
    f.placement.iconPlace = keepOnScreen(r, rt_.rows(), rt_.columns());
    rt_.markStale();
}

bool WindowManager::key(Form& f, const KeyEvent& k) {
    const bool alt = k.shift & shiftAlt, ctrl = k.shift & shiftCtrl;
    const bool menuKey = k.code == keySpace || k.code == kKeyMinus || k.code == kKeyPadMinus;
    if (alt && !ctrl && menuKey) {
        // Consumed even without a window menu, so Alt+Space never presses a button.
        if (f.controlBox && f.hasTitleBar()) openMenu(f);
        return true;
    }
    if (f.windowState() != WindowState::Minimized) return false;
    if (k.code == keyEnter && k.shift == 0) restore(f);
    return true;  // an icon takes no other keys
}

bool WindowManager::iconMouse(Form& f, const MouseEvent& m) {
    if (m.action != MouseAction::Press || m.button != MouseButton::Left) return true;
    const auto now = std::chrono::steady_clock::now();
    if (lastIconPress_ == &f && now - lastIconPressTime_ <= kDoubleClick) {
        lastIconPress_ = nullptr;
        restore(f);
        return true;
    }
    lastIconPress_ = &f;
    lastIconPressTime_ = now;
    track(f, Tracking::MoveByMouse, m.row, m.col);
    return true;
}

bool WindowManager::mouse(Form& f, const MouseEvent& m) {
    if (f.windowState() == WindowState::Minimized) return iconMouse(f, m);
    if (m.action != MouseAction::Press || m.button != MouseButton::Left) return false;
    lastIconPress_ = nullptr;
    const Rect r = f.rect();
    if (!r.contains(m.row, m.col)) return false;
    if (isSizable(f.borderStyle) && !maximized(f) && m.row == r.bottom() - 1 && m.col == r.right() - 1) {
        track(f, Tracking::SizeByMouse, m.row, m.col);
        return true;
    }
    const TitleBarLayout bar = titleBarOf(f);
    if (m.row != bar.row || !f.hasTitleBar()) return false;
    if (m.col == bar.controlBoxCol) {
        openMenu(f);
    } else if (m.col == bar.maxCol) {
        if (maximized(f)) restore(f);
        else maximize(f);
    } else if (m.col == bar.minCol) {
        minimize(f);
    } else if (!maximized(f)) {
        track(f, Tracking::MoveByMouse, m.row, m.col);
    }
    return true;
}

}  // namespace wm

}  // namespace rt
