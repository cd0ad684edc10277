#include "robustness/monkey_events.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace monkey {

namespace {

enum class Kind {
    Tab, ShiftTab, Arrow, Paging, Enter, Escape, Space, F4, AltArrow, AccessKey, WindowMenu, MenuLetter,
    CloseLetter, Letter, OtherKey, Repaint, CloseCommand, ClickTarget, PressAnywhere, ReleaseAnywhere, DragAnywhere,
    OtherButton, DragTitle, TitleButtons, Wheel, DoubleClickIcon,
};

struct Weight {
    Kind kind;
    int normal;     // the dialog is up
    int minimized;  // it is an icon
    int modal;      // the save question is up
};

// Closing and the buttons that close are rare, so that most runs go on for
// hundreds of events; the answers to the save question are not, so that
// it is seen answered every way.
constexpr Weight kWeights[] = {
    {Kind::Tab, 70, 5, 20},
    {Kind::ShiftTab, 35, 5, 10},
    {Kind::Arrow, 160, 10, 30},
    {Kind::Paging, 40, 5, 5},
    {Kind::Enter, 3, 60, 10},
    {Kind::Escape, 25, 5, 30},
    {Kind::Space, 25, 5, 10},
    {Kind::F4, 12, 2, 2},
    {Kind::AltArrow, 12, 2, 2},
    {Kind::AccessKey, 80, 5, 5},
    {Kind::WindowMenu, 8, 20, 2},
    {Kind::MenuLetter, 20, 10, 5},
    {Kind::CloseLetter, 1, 1, 1},
    {Kind::Letter, 40, 5, 30},
    {Kind::OtherKey, 10, 2, 2},
    {Kind::Repaint, 5, 2, 2},
    {Kind::CloseCommand, 3, 3, 1},
    {Kind::ClickTarget, 150, 10, 30},
    {Kind::PressAnywhere, 30, 10, 5},
    {Kind::ReleaseAnywhere, 30, 10, 5},
    {Kind::DragAnywhere, 15, 5, 2},
    {Kind::OtherButton, 6, 2, 2},
    {Kind::DragTitle, 12, 2, 2},
    {Kind::TitleButtons, 6, 2, 1},
    {Kind::Wheel, 20, 2, 2},
    {Kind::DoubleClickIcon, 0, 20, 0},
};

constexpr int16_t kKeyMinus = 189;  // "-" on the main keyboard
constexpr char kAccessKeys[] = "EFBDWTS";
constexpr char kMenuLetters[] = "RMSNX";  // every window menu command but Close

rt::KeyEvent keyOf(int16_t code, int16_t shift = 0, uint8_t ch = 0) { return rt::KeyEvent{code, shift, ch}; }

rt::KeyEvent letterKey(char upper, bool shifted) {
    const uint8_t ch = static_cast<uint8_t>(shifted ? upper : upper - 'A' + 'a');
    return keyOf(static_cast<int16_t>(upper), shifted ? rt::shiftShift : 0, ch);
}

const char* keyName(int16_t code) {
    switch (code) {
    case rt::keyTab: return "Tab";
    case rt::keyEnter: return "Enter";
    case rt::keyEscape: return "Esc";
    case rt::keySpace: return "Space";
    case rt::keyPageUp: return "PgUp";
    case rt::keyPageDown: return "PgDn";
    case rt::keyEnd: return "End";
    case rt::keyHome: return "Home";
    case rt::keyLeft: return "Left";
    case rt::keyUp: return "Up";
    case rt::keyRight: return "Right";
    case rt::keyDown: return "Down";
    case rt::keyBackspace: return "Backspace";
    case rt::keyInsert: return "Ins";
    case rt::keyDelete: return "Del";
    case kKeyMinus: return "-";
    default: return nullptr;
    }
}

}  // namespace

int16_t EventSource::randomShift() {
    switch (uniform(0, 9)) {
    case 0: return rt::shiftShift;
    case 1: return rt::shiftCtrl;
    case 2: return rt::shiftAlt;
    default: return 0;
    }
}

rt::MouseEvent EventSource::randomCellEvent(rt::MouseAction action, rt::MouseButton button) {
    // A terminal larger than the text screen reports cells beyond it too.
    if (chance(5)) return rt::MouseEvent{action, button, uniform(0, rows_ + 3), uniform(0, 89), 0};
    return rt::MouseEvent{action, button, uniform(0, rows_ - 1), uniform(0, 79), 0};
}

Action EventSource::clickAt(int row, int col) {
    using rt::MouseAction;
    return Action{{rt::MouseEvent{MouseAction::Press, rt::MouseButton::Left, row, col, 0},
                   rt::MouseEvent{MouseAction::Release, rt::MouseButton::Left, row, col, 0}}};
}

Action EventSource::clickOn(const Target& t) {
    const int row = t.rect.top + uniform(0, std::max(0, t.rect.height - 1));
    const int col = t.rect.left + uniform(0, std::max(0, t.rect.width - 1));
    Action a = clickAt(row, col);
    // Now and then the pointer slips off before the button comes up.
    if (chance(10)) std::get<rt::MouseEvent>(a.steps[1]).col += uniform(-3, 3);
    return a;
}

// OK and Cancel end the program, so they are hit far less than the rest.
const Target* EventSource::pickTarget(const Observation& o) {
    if (o.targets.empty()) return nullptr;
    auto weight = [&](const Target& t) { return o.formFound && !o.modal && (t.name == "cmdOK" || t.name == "cmdCancel") ? 1 : 10; };
    int total = 0;
    for (const Target& t : o.targets) total += weight(t);
    int pick = uniform(1, total);
    for (const Target& t : o.targets) {
        pick -= weight(t);
        if (pick <= 0) return &t;
    }
    return &o.targets.back();
}

Action EventSource::dragTitle(const Observation& o) {
    using rt::MouseAction;
    const rt::Rect r = o.formRect;
    int row = r.top, col = r.left + uniform(3, std::max(3, r.width - 4));
    Action a;
    a.steps.push_back(rt::MouseEvent{MouseAction::Press, rt::MouseButton::Left, row, col, 0});
    for (int n = uniform(1, 4); n > 0; --n) {
        // Beyond the text screen too, as a larger terminal reports.
        row = std::clamp(row + uniform(-4, 4), 0, rows_ + 3);
        col = std::clamp(col + uniform(-10, 10), 0, 89);
        a.steps.push_back(rt::MouseEvent{MouseAction::Drag, rt::MouseButton::Left, row, col, 0});
    }
    a.steps.push_back(rt::MouseEvent{MouseAction::Release, rt::MouseButton::Left, row, col, 0});
    return a;
}

Action EventSource::next(const Observation& o) {
    using rt::MouseAction;
    using rt::MouseButton;
    const bool modal = o.modal, minimized = o.formFound && o.minimized && !modal;
    std::array<int, std::size(kWeights)> weights{};
    int total = 0;
    for (size_t i = 0; i < std::size(kWeights); ++i) {
        weights[i] = modal ? kWeights[i].modal : minimized ? kWeights[i].minimized : kWeights[i].normal;
        total += weights[i];
    }
    int pick = uniform(1, total);
    Kind kind = kWeights[0].kind;
    for (size_t i = 0; i < std::size(kWeights); ++i) {
        pick -= weights[i];
        if (pick <= 0) {
            kind = kWeights[i].kind;
            break;
        }
    }

    switch (kind) {
    case Kind::Tab: return Action{{keyOf(rt::keyTab)}};
    case Kind::ShiftTab: return Action{{keyOf(rt::keyTab, rt::shiftShift)}};
    case Kind::Arrow: return Action{{keyOf(static_cast<int16_t>(uniform(rt::keyLeft, rt::keyDown)), randomShift())}};
    case Kind::Paging: {
        constexpr int16_t keys[] = {rt::keyHome, rt::keyEnd, rt::keyPageUp, rt::keyPageDown};
        return Action{{keyOf(keys[uniform(0, 3)])}};
    }
    case Kind::Enter: return Action{{keyOf(rt::keyEnter)}};
    case Kind::Escape: return Action{{keyOf(rt::keyEscape)}};
    case Kind::Space: return Action{{keyOf(rt::keySpace, 0, ' ')}};
    case Kind::F4: return Action{{keyOf(rt::keyF4)}};
    case Kind::AltArrow: return Action{{keyOf(chance(70) ? rt::keyDown : rt::keyUp, rt::shiftAlt)}};
    case Kind::AccessKey: return Action{{keyOf(static_cast<int16_t>(kAccessKeys[uniform(0, 6)]), rt::shiftAlt)}};
    case Kind::WindowMenu: return Action{{keyOf(chance(80) ? int16_t{rt::keySpace} : kKeyMinus, rt::shiftAlt)}};
    case Kind::MenuLetter: return Action{{letterKey(kMenuLetters[uniform(0, 4)], chance(30))}};
    case Kind::CloseLetter: return Action{{letterKey('C', chance(30))}};
    case Kind::Letter: {
        // Y and N answer the save question; the others search the lists.
        const char c = chance(30) ? (chance(50) ? 'Y' : 'N') : static_cast<char>('A' + uniform(0, 25));
        return Action{{letterKey(c, chance(20))}};
    }
    case Kind::OtherKey: {
        // Keys the dialog has no use for: they must change nothing.
        constexpr int16_t keys[] = {rt::keyBackspace, rt::keyInsert, rt::keyDelete, rt::keyF1, rt::keyF1 + 1,
                                    rt::keyF1 + 4, rt::keyF1 + 9, rt::keyF1 + 11};
        if (chance(30)) return Action{{keyOf(static_cast<int16_t>(rt::key0 + uniform(0, 9)), randomShift())}};
        if (chance(30)) {
            // Ctrl with a letter, but not the ones that close, repaint or suspend.
            char c = static_cast<char>('A' + uniform(0, 25));
            if (c == 'C' || c == 'L' || c == 'Z') c = 'Q';
            return Action{{keyOf(static_cast<int16_t>(c), rt::shiftCtrl)}};
        }
        return Action{{keyOf(keys[uniform(0, 7)], randomShift())}};
    }
    case Kind::Repaint:
        switch (uniform(0, 2)) {
        case 0: return Action{{keyOf(static_cast<int16_t>('L'), rt::shiftCtrl)}};
        case 1: return Action{{rt::RepaintEvent{}}};
        default: return Action{{rt::ResizeEvent{rows_, 80}}};
        }
    case Kind::CloseCommand:
        switch (uniform(0, 3)) {
        case 0: return Action{{keyOf(rt::keyF4, rt::shiftCtrl)}};
        case 1: return Action{{keyOf(rt::keyF4, rt::shiftAlt)}};
        case 2: return Action{{keyOf(static_cast<int16_t>('C'), rt::shiftCtrl)}};
        default: return Action{{rt::CloseEvent{}}};
        }
    case Kind::ClickTarget:
        if (const Target* t = pickTarget(o)) return clickOn(*t);
        return clickAt(uniform(0, rows_ - 1), uniform(0, 79));
    case Kind::PressAnywhere: return Action{{randomCellEvent(MouseAction::Press, MouseButton::Left)}};
    case Kind::ReleaseAnywhere: return Action{{randomCellEvent(MouseAction::Release, MouseButton::Left)}};
    case Kind::DragAnywhere:
        if (chance(30)) return Action{{randomCellEvent(MouseAction::Move, MouseButton::None)}};
        return Action{{randomCellEvent(MouseAction::Drag, MouseButton::Left)}};
    case Kind::OtherButton: {
        const MouseButton b = chance(70) ? MouseButton::Right : MouseButton::Middle;
        const rt::MouseEvent press = randomCellEvent(MouseAction::Press, b);
        rt::MouseEvent release = press;
        release.action = MouseAction::Release;
        return Action{{press, release}};
    }
    case Kind::DragTitle:
        if (!o.formFound || o.minimized) return clickAt(uniform(0, rows_ - 1), uniform(0, 79));
        return dragTitle(o);
    case Kind::TitleButtons: {
        // The window menu's box at the left end, the minimize button at the right.
        const rt::Rect r = o.formRect;
        return clickAt(r.top, chance(50) ? r.left + 1 : r.right() - 2);
    }
    case Kind::Wheel: {
        rt::MouseEvent ev = randomCellEvent(chance(50) ? MouseAction::WheelUp : MouseAction::WheelDown, MouseButton::None);
        if (const Target* t = chance(60) ? pickTarget(o) : nullptr) {
            ev.row = t->rect.top + uniform(0, std::max(0, t->rect.height - 1));
            ev.col = t->rect.left + uniform(0, std::max(0, t->rect.width - 1));
        }
        return Action{{ev}};
    }
    case Kind::DoubleClickIcon: {
        // Icons stand along the bottom rows from the left.
        Action a = clickAt(rows_ - uniform(1, 4), uniform(0, 11));
        Action b = clickAt(std::get<rt::MouseEvent>(a.steps[0]).row, std::get<rt::MouseEvent>(a.steps[0]).col);
        a.steps.insert(a.steps.end(), b.steps.begin(), b.steps.end());
        return a;
    }
    }
    return Action{{keyOf(rt::keyTab)}};
}

std::string describe(const rt::InputEvent& ev) {
    if (const auto* k = std::get_if<rt::KeyEvent>(&ev)) {
        std::string s;
        if (k->shift & rt::shiftCtrl) s += "Ctrl+";
        if (k->shift & rt::shiftAlt) s += "Alt+";
        if (k->shift & rt::shiftShift) s += "Shift+";
        if (const char* name = keyName(k->code)) s += name;
        else if (k->code >= rt::keyA && k->code < rt::keyA + 26) s += static_cast<char>(k->code);
        else if (k->code >= rt::key0 && k->code < rt::key0 + 10) s += static_cast<char>(k->code);
        else if (k->code >= rt::keyF1 && k->code < rt::keyF1 + 12) s += "F" + std::to_string(k->code - rt::keyF1 + 1);
        else s += "key " + std::to_string(k->code);
        if (k->ch > ' ') s += std::string(" '") + static_cast<char>(k->ch) + "'";
        return s;
    }
    if (const auto* m = std::get_if<rt::MouseEvent>(&ev)) {
        static const char* const actions[] = {"press", "release", "drag", "move", "wheel up", "wheel down"};
        static const char* const buttons[] = {"", " left", " middle", " right"};
        return std::string("mouse ") + actions[static_cast<int>(m->action)] + buttons[static_cast<int>(m->button)] +
               " at row " + std::to_string(m->row) + ", col " + std::to_string(m->col);
    }
    if (std::holds_alternative<rt::RepaintEvent>(ev)) return "repaint";
    if (std::holds_alternative<rt::CloseEvent>(ev)) return "close request";
    return "resize";
}

}  // namespace monkey
