// Moving and sizing a window, by the arrow keys after the window menu's
// Move or Size, or by dragging the title row or the bottom-right corner;
// moving a minimized form's icon the same ways. The form itself follows
// every step, so it is drawn as it moves.
#include <algorithm>

#include "window_manager_internal.h"

namespace rt::wm {

namespace {

class WindowTracker : public Popup {
public:
    WindowTracker(WindowManager& wm, Form& form, Tracking how, int row, int col)
        : wm_(wm), form_(form), how_(how), icon_(form.windowState() == WindowState::Minimized), start_(place()),
          grabRow_(row - start_.top), grabCol_(col - start_.left) {}

    void draw(Painter&, const AppearanceTable&) const override {}

    bool key(const KeyEvent& k) override {
        if (!stillShown()) return false;
        if (isCloseCommand(k)) {
            finish();
            return false;
        }
        if (k.code == keyEscape) {
            putBack();
            return true;
        }
        if (k.code == keyEnter) {
            finish();
            return true;
        }
        if (how_ != Tracking::MoveByKeys && how_ != Tracking::SizeByKeys) return true;
        int down = 0, right = 0;
        switch (k.code) {
        case keyUp: down = -1; break;
        case keyDown: down = 1; break;
        case keyLeft: right = -1; break;
        case keyRight: right = 1; break;
        default: return true;
        }
        Rect r = place();
        if (how_ == Tracking::MoveByKeys) {
            r.top += down;
            r.left += right;
        } else {
            r.height += down;
            r.width += right;
        }
        apply(r);
        return true;
    }

    bool mouse(const MouseEvent& m) override {
        if (!stillShown()) return false;
        const bool byMouse = how_ == Tracking::MoveByMouse || how_ == Tracking::SizeByMouse;
        if (!byMouse) {
            // A click ends a move by keys where the window stands.
            if (m.action == MouseAction::Press) finish();
            return true;
        }
        if (m.action != MouseAction::Drag && m.action != MouseAction::Move && m.action != MouseAction::Release)
            return true;
        Rect r = place();
        if (how_ == Tracking::MoveByMouse) {
            r.top = m.row - grabRow_;
            r.left = m.col - grabCol_;
        } else {
            r.height = m.row - r.top + 1;
            r.width = m.col - r.left + 1;
        }
        apply(r);
        if (m.action == MouseAction::Release) finish();
        return true;
    }

private:
    Rect place() const { return icon_ ? wm_.iconRect(form_) : form_.rect(); }

    void apply(Rect r) {
        Runtime& rt = wm_.runtime();
        if (how_ == Tracking::MoveByKeys || how_ == Tracking::MoveByMouse) {
            r = keepOnScreen(r, rt.rows(), rt.columns());
            if (icon_) {
                if (r != place()) wm_.moveIcon(form_, r);
                return;
            }
        } else {
            r.height = std::clamp(r.height, kMinHeight, std::max(kMinHeight, rt.rows() - r.top));
            r.width = std::clamp(r.width, kMinWidth, std::max(kMinWidth, rt.columns() - r.left));
        }
        if (r == form_.rect()) return;
        form_.setTop(r.top);
        form_.setLeft(r.left);
        form_.setSize(r.height, r.width);
    }

    void putBack() {
        if (icon_) {
            wm_.moveIcon(form_, start_);
            return finish();
        }
        form_.setTop(start_.top);
        form_.setLeft(start_.left);
        form_.setSize(start_.height, start_.width);
        finish();
    }

    void finish() {
        closed = true;
        wm_.runtime().markStale();
    }

    bool stillShown() {
        const WindowState shown = icon_ ? WindowState::Minimized : WindowState::Normal;
        if (form_.loaded() && form_.visible() && form_.windowState() == shown) return true;
        finish();
        return false;
    }

    WindowManager& wm_;
    Form& form_;
    Tracking how_;
    bool icon_;
    Rect start_;
    int grabRow_, grabCol_;
};

}  // namespace

std::unique_ptr<Popup> makeTracker(WindowManager& wm, Form& f, Tracking how, int row, int col) {
    return std::make_unique<WindowTracker>(wm, f, how, row, col);
}

}  // namespace rt::wm
