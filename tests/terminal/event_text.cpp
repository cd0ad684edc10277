#include "event_text.h"

namespace testing_support {

namespace {

std::string shiftText(int shift) {
    std::string s;
    if (shift & rt::shiftShift) s += "Shift+";
    if (shift & rt::shiftCtrl) s += "Ctrl+";
    if (shift & rt::shiftAlt) s += "Alt+";
    return s;
}

constexpr const char* kActions[] = {"press", "release", "drag", "move", "wheel-up", "wheel-down"};
constexpr const char* kButtons[] = {"none", "left", "middle", "right"};

}  // namespace

std::string describe(const rt::InputEvent& ev) {
    if (const auto* k = std::get_if<rt::KeyEvent>(&ev))
        return "key " + shiftText(k->shift) + std::to_string(k->code) + " ch " + std::to_string(k->ch);
    if (const auto* m = std::get_if<rt::MouseEvent>(&ev))
        return std::string("mouse ") + shiftText(m->shift) + kActions[static_cast<int>(m->action)] + " " +
               kButtons[static_cast<int>(m->button)] + " at " + std::to_string(m->row) + "," + std::to_string(m->col);
    if (const auto* r = std::get_if<rt::ResizeEvent>(&ev))
        return "resize " + std::to_string(r->rows) + "x" + std::to_string(r->cols);
    if (std::holds_alternative<rt::RepaintEvent>(ev)) return "repaint";
    return "close";
}

std::string describe(const std::vector<rt::InputEvent>& events) {
    std::string s = "[";
    for (size_t i = 0; i < events.size(); ++i) s += (i ? "; " : "") + describe(events[i]);
    return s + "]";
}

}  // namespace testing_support
