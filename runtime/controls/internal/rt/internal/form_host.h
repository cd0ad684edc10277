// What a form and its controls ask of the runtime that loaded them, and the
// popups they open above every form. The controls know the runtime only
// through this.
#pragma once

#include <memory>
#include <optional>

#include "rt/appearance.h"
#include "rt/input.h"
#include "rt/painter.h"

namespace rt {

class Form;

// Something drawn above every form that takes the input while open: the
// drop-down list of a combo box, a window menu, a move in progress.
class Popup {
public:
    virtual ~Popup() = default;
    virtual void draw(Painter& p, const AppearanceTable& a) const = 0;
    // Return false to let the event fall through to the forms.
    virtual bool key(const KeyEvent& k) = 0;
    virtual bool mouse(const MouseEvent& m) = 0;
    virtual bool cursor(int& /*row*/, int& /*col*/) const { return false; }
    // Where it stands on the screen, for a view that shows only part of it.
    virtual std::optional<Rect> area() const { return std::nullopt; }
    bool closed = false;
};

class FormHost {
public:
    // Something shown changed: the screen is composed again before it is next shown.
    virtual void markStale() = 0;
    // Brings the form to the front and gives it the input.
    virtual void activate(Form& form) = 0;
    virtual Popup& openPopup(std::unique_ptr<Popup> popup) = 0;
    // The open popup that takes the input, if any.
    virtual Popup* topPopup() const = 0;
    // Text rows of the screen, for a popup to fit in.
    virtual int rows() const = 0;

protected:
    ~FormHost() = default;
};

}  // namespace rt
