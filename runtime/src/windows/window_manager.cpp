// The window commands (restore, move, size, minimize, maximize, close) and
// the keys and mouse presses on a form's frame that lead to them.
#include <algorithm>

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

bool sizable(const Form& f) { return f.borderStyle == 2 || f.borderStyle == 4; }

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

bool WindowManager::maximized(const Form& f) {
    auto it = maximized_.find(&f);
    if (it == maximized_.end()) return false;
    // Moved or sized by the program, or gone: no longer maximized.
    if (!loaded(&f) || f.rect() != Rect{0, 0, rt_.rows(), rt_.columns()}) {
        maximized_.erase(it);
        return false;
    }
    return true;
}

bool WindowManager::available(const Form& f, WindowCommand c) {
    const bool minimized = f.windowState() == WindowState::Minimized;
    const bool big = maximized(f);
    switch (c) {
    case WindowCommand::Restore: return minimized || big;
    case WindowCommand::Move: return minimized || !big;
    case WindowCommand::Size: return !minimized && !big && sizable(f);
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
    f.restoreTop = f.top();
    f.restoreLeft = f.left();
    f.setWindowState(WindowState::Minimized);
    rt_.activate(f);
}

void WindowManager::restore(Form& f) {
    rt_.closePopups();
    if (f.windowState() == WindowState::Minimized) {
        f.setWindowState(WindowState::Normal);
        iconSlots_.erase(&f);
    } else if (maximized(f)) {
        const Rect r = maximized_[&f];
        maximized_.erase(&f);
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
    maximized_[&f] = before;
    rt_.activate(f);
}

void WindowManager::openMenu(Form& f) { rt_.openPopup(makeWindowMenu(*this, f)); }

void WindowManager::track(Form& f, Tracking how, int row, int col) {
    rt_.openPopup(makeTracker(*this, f, how, row, col));
}

Rect WindowManager::iconRect(const Form& f) {
    const auto gone = [this](const Form* form) {
        return !loaded(form) || form->windowState() != WindowState::Minimized;
    };
    std::erase_if(iconSlots_, [&](const auto& e) { return gone(e.first); });
    std::erase_if(iconPlaces_, [&](const auto& e) { return gone(e.first); });
    if (auto moved = iconPlaces_.find(&f); moved != iconPlaces_.end())
        return keepOnScreen(moved->second, rt_.rows(), rt_.columns());
    auto found = iconSlots_.find(&f);
    int slot = 0;
    if (found != iconSlots_.end()) {
        slot = found->second;
    } else {
        auto taken = [&](int s) {
            return std::any_of(iconSlots_.begin(), iconSlots_.end(), [s](const auto& e) { return e.second == s; });
        };
        while (taken(slot)) ++slot;
        iconSlots_[&f] = slot;
    }
    // Bottom left first, then rightwards, then a row of icons higher up.
    const int perRow = std::max(1, rt_.columns() / kIconSlotWidth);
    const int top = rt_.rows() - kIconHeight * (1 + slot / perRow);
    return Rect{std::max(0, top), (slot % perRow) * kIconSlotWidth, kIconHeight, kIconSlotWidth};
}

void WindowManager::moveIcon(const Form& f, Rect r) {
    iconPlaces_[&f] = keepOnScreen(r, rt_.rows(), rt_.columns());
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
    if (sizable(f) && !maximized(f) && m.row == r.bottom() - 1 && m.col == r.right() - 1) {
        track(f, Tracking::SizeByMouse, m.row, m.col);
        return true;
    }
    if (m.row != r.top || !f.hasTitleBar()) return false;
    // The same places Form::draw puts the control box and the buttons.
    int buttonCol = r.right() - 2;
    const int maxCol = f.maxButton ? buttonCol-- : -1;
    const int minCol = f.minButton ? buttonCol : -1;
    if (f.controlBox && m.col == r.left + 1) {
        openMenu(f);
    } else if (m.col == maxCol) {
        if (maximized(f)) restore(f);
        else maximize(f);
    } else if (m.col == minCol) {
        minimize(f);
    } else if (!maximized(f)) {
        track(f, Tracking::MoveByMouse, m.row, m.col);
    }
    return true;
}

}  // namespace wm

void installWindowManager(Runtime& rt) {
    auto manager = std::make_shared<wm::WindowManager>(rt);
    rt.windowKey = [manager](Form& f, const KeyEvent& k) { return manager->key(f, k); };
    rt.windowMouse = [manager](Form& f, const MouseEvent& m) { return manager->mouse(f, m); };
    rt.minimizedRect = [manager](const Form& f) { return manager->iconRect(f); };
    rt.drawMinimized = [manager](Painter& p, const Form& f, bool active) {
        wm::drawIcon(p, f, active, manager->runtime().appearance(), manager->iconRect(f));
    };
}

}  // namespace rt
