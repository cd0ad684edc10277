// A form: a framed window on the desktop that owns its controls, keeps the
// focus and the tab order, and routes keys and mouse to them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rt/border_style.h"
#include "rt/controls.h"
#include "rt/visual.h"

namespace rt {

class FormHost;
class Runtime;

enum class WindowState { Normal, Minimized };

// Where the window manager keeps a form's window: it lives and dies with
// the form, so no other form can inherit it.
struct WindowPlacement {
    std::optional<Rect> restored;   // while maximized: the place to go back to
    std::optional<int> iconSlot;    // while minimized: the slot its icon stands in
    std::optional<Rect> iconPlace;  // an icon the user moved off its slot
};

class Form : public Visual {
public:
    explicit Form(std::string name);
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& name() const { return name_; }
    // The runtime that loaded the form, as its controls see it; null before it is loaded.
    FormHost* host() const { return host_; }

    // Design-time settings.
    std::string caption;
    BorderStyle borderStyle = BorderStyle::Sizable;
    bool controlBox = true;
    bool minButton = true;
    bool maxButton = false;

    Rect rect() const { return Rect{top_, left_, height_, width_}; }
    Rect interiorRect() const { return Rect{top_ + 1, left_ + 1, height_ - 2, width_ - 2}; }

    void setVisible(bool v);
    bool loaded() const { return loaded_; }
    WindowState windowState() const { return state_; }
    void setWindowState(WindowState s);
    bool hasTitleBar() const { return !caption.empty() || controlBox || minButton || maxButton; }

    // Controls, in creation order. The form owns them.
    template <class T>
    T& add(std::unique_ptr<T> control, Frame* container = nullptr) {
        T& ref = *control;
        adopt(std::move(control), container);
        return ref;
    }
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    Control* find(const std::string& name, int16_t index = -1) const;
    template <class T>
    T& control(const std::string& name, int16_t index = -1) const {
        auto* c = dynamic_cast<T*>(find(name, index));
        if (!c) throw std::logic_error("no control " + name);
        return *c;
    }

    // Focus and tab order.
    Control* focused() const { return focused_; }
    void focus(Control* c);  // raises FocusOut/FocusIn
    // The next control after `from` in tab order that takes the focus by Tab.
    Control* nextTabStop(const Control* from, bool backwards) const;
    Control* firstFocusable() const;
    CommandButton* defaultButton() const;
    CommandButton* cancelButton() const;
    // Called when a control can no longer hold the focus.
    void focusLost(Control* c);

    // Events.
    std::function<void()> onLoad;
    std::function<void(int16_t& Cancel)> onUnload;

    // Drawing and input, used by the runtime.
    void draw(Painter& p, const AppearanceTable& a, bool active) const;
    bool cursor(int& row, int& col) const;
    void key(const KeyEvent& k);
    void mouse(const MouseEvent& m);
    Control* controlAt(int row, int col) const;
    Rect controlRect(const Control& c) const;

    // Anything the program wants to live exactly as long as the form.
    std::shared_ptr<void> attachment;

    // Window-management state kept by the runtime.
    bool modal = false;
    bool unloading = false;
    WindowPlacement placement;

private:
    friend class Runtime;
    void adopt(std::unique_ptr<Control> c, Frame* container);
    void markLoaded(bool l) { loaded_ = l; }
    bool accessKey(char letter);
    void changed() const override;

    std::string name_;
    FormHost* host_ = nullptr;
    bool loaded_ = false;
    WindowState state_ = WindowState::Normal;
    std::vector<std::unique_ptr<Control>> controls_;
    Control* focused_ = nullptr;
    Control* captured_ = nullptr;  // receives drag and release after a press
};

}  // namespace rt
