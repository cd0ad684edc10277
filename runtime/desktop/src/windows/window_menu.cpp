// The window menu: a drop-down of the window commands under the control
// box, or above a minimized form's icon, in the menu colours.
#include <algorithm>
#include <cctype>
#include <iterator>

#include "rt/appearance.h"
#include "rt/cp437.h"
#include "window_manager_internal.h"

namespace rt::wm {

namespace {

struct MenuItem {
    const char* caption;
    const char* shortcut;
    WindowCommand command;
    bool separatorBefore;
};

constexpr MenuItem kItems[] = {
    {"&Restore", "", WindowCommand::Restore, false},
    {"&Move", "", WindowCommand::Move, false},
    {"&Size", "", WindowCommand::Size, false},
    {"Mi&nimize", "", WindowCommand::Minimize, false},
    {"Ma&ximize", "", WindowCommand::Maximize, false},
    {"&Close", "Ctrl+F4", WindowCommand::Close, true},
};
constexpr int kItemCount = static_cast<int>(std::size(kItems));

constexpr int rowOf(int item) {
    int row = item;
    for (int i = 0; i <= item; ++i) row += kItems[i].separatorBefore ? 1 : 0;
    return row;
}
constexpr int kInteriorRows = rowOf(kItemCount - 1) + 1;

int interiorWidth() {
    int width = 0;
    for (const MenuItem& item : kItems) {
        const int caption = static_cast<int>(parseCaption(item.caption).text.size());
        const int shortcut = static_cast<int>(std::string_view(item.shortcut).size());
        width = std::max(width, 1 + caption + (shortcut ? 3 + shortcut : 0) + 1);
    }
    return std::max(width, 16);
}

}  // namespace

Rect windowMenuSize() { return Rect{0, 0, kInteriorRows + 2, interiorWidth() + 2}; }

namespace {

class WindowMenu : public Popup {
public:
    WindowMenu(WindowManager& wm, Form& form) : wm_(wm), form_(form) { highlight_ = step(-1, +1); }

    void draw(Painter& p, const AppearanceTable& a) const override {
        if (!form_.loaded() || !form_.visible()) return;
        const MenuColors& c = a.menuColors();
        const Rect r = rect();
        p.fill(r, ' ', c.item);
        p.box(r, kSingleBox, c.item);
        for (int i = 0; i < kItemCount; ++i) {
            const MenuItem& item = kItems[i];
            const int row = r.top + 1 + rowOf(i);
            if (item.separatorBefore) {
                p.put(row - 1, r.left, cp437::kTeeRight, c.item);
                p.fill(Rect{row - 1, r.left + 1, 1, r.width - 2}, cp437::kHorizontal, c.item);
                p.put(row - 1, r.right() - 1, cp437::kTeeLeft, c.item);
            }
            const bool on = available(i);
            const bool lit = on && i == highlight_;
            const Attr attr = !on ? c.disabled : lit ? c.selected : c.item;
            const Attr key = !on ? c.disabled : lit ? c.selectedAccessKey : c.accessKey;
            p.fill(Rect{row, r.left + 1, 1, r.width - 2}, ' ', attr);
            p.caption(row, r.left + 2, item.caption, attr, key, r.width - 4);
            const std::string_view shortcut = item.shortcut;
            p.text(row, r.right() - 2 - static_cast<int>(shortcut.size()), shortcut, attr);
        }
    }

    std::optional<Rect> area() const override {
        if (!form_.loaded() || !form_.visible()) return std::nullopt;
        return rect();
    }

    bool key(const KeyEvent& k) override {
        if (!stillShown()) return false;
        const bool alt = k.shift & shiftAlt, ctrl = k.shift & shiftCtrl;
        // The close commands and the repaint keep working while the menu is open.
        if (isCloseCommand(k) || isCtrlLetter(k, 'L')) return false;
        switch (k.code) {
        case keyEscape:
        case kKeyAlt: close(); return true;
        case keyUp: move(step(highlight_, -1)); return true;
        case keyDown: move(step(highlight_, +1)); return true;
        case keyHome: move(step(-1, +1)); return true;
        case keyEnd: move(step(kItemCount, -1)); return true;
        case keyEnter: choose(highlight_); return true;
        default: break;
        }
        if (!ctrl && k.code >= keyA && k.code < keyA + 26) {
            for (int i = 0; i < kItemCount; ++i) {
                if (accessKey(i) != k.code || !available(i)) continue;
                choose(i);
                return true;
            }
        }
        // Alt with anything else (Alt+Space again among them) closes the menu.
        if (alt) close();
        return true;
    }

    bool mouse(const MouseEvent& m) override {
        if (!stillShown()) return false;
        const Rect r = rect();
        const int item = itemAt(m.row, m.col);
        switch (m.action) {
        case MouseAction::Press:
            if (!r.contains(m.row, m.col)) close();
            else if (item >= 0) move(item);
            break;
        case MouseAction::Drag:
        case MouseAction::Move:
            if (item >= 0) move(item);
            break;
        case MouseAction::Release:
            if (item >= 0) choose(item);
            break;
        default: break;
        }
        return true;
    }

private:
    bool available(int i) const { return wm_.available(form_, kItems[i].command); }
    static int accessKey(int i) {
        return std::toupper(static_cast<unsigned char>(parseCaption(kItems[i].caption).accessKey()));
    }

    // The next available item from `from` in direction `dir`, wrapping.
    int step(int from, int dir) const {
        for (int n = 1; n <= kItemCount; ++n) {
            const int i = ((from + dir * n) % kItemCount + kItemCount) % kItemCount;
            if (available(i)) return i;
        }
        return -1;
    }

    Rect rect() const {
        Runtime& rt = wm_.runtime();
        const Rect menu = windowMenuSize();
        Rect r = menu;
        if (form_.windowState() == WindowState::Minimized) {
            const Rect icon = wm_.iconRect(form_);
            r.top = icon.top - menu.height;
            r.left = icon.left;
        } else {
            r.top = form_.top() + 1;
            r.left = form_.left();
            if (r.bottom() > rt.rows() && form_.top() - menu.height >= 0) r.top = form_.top() - menu.height;
        }
        return keepOnScreen(r, rt.rows(), rt.columns());
    }

    int itemAt(int row, int col) const {
        const Rect r = rect();
        if (col <= r.left || col >= r.right() - 1) return -1;
        for (int i = 0; i < kItemCount; ++i)
            if (row == r.top + 1 + rowOf(i)) return available(i) ? i : -1;
        return -1;
    }

    bool stillShown() {
        if (form_.loaded() && form_.visible()) return true;
        close();
        return false;
    }

    void move(int item) {
        if (item < 0 || item == highlight_) return;
        highlight_ = item;
        wm_.runtime().markStale();
    }

    void close() {
        closed = true;
        wm_.runtime().markStale();
    }

    void choose(int item) {
        if (item < 0 || !available(item)) return;
        close();
        wm_.run(form_, kItems[item].command);
    }

    WindowManager& wm_;
    Form& form_;
    int highlight_ = -1;
};

}  // namespace

std::unique_ptr<Popup> makeWindowMenu(WindowManager& wm, Form& f) { return std::make_unique<WindowMenu>(wm, f); }

}  // namespace rt::wm
