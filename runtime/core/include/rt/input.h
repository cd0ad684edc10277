// Input events as the forms runtime sees them, whatever produced them
// (the terminal decoder or the headless driver).
#pragma once

#include <cstdint>
#include <variant>

namespace rt {

// Key codes as event procedures receive them in KeyCode.
enum KeyCode : int16_t {
    keyBackspace = 8,
    keyTab = 9,
    keyEnter = 13,
    keyEscape = 27,
    keySpace = 32,
    keyPageUp = 33,
    keyPageDown = 34,
    keyEnd = 35,
    keyHome = 36,
    keyLeft = 37,
    keyUp = 38,
    keyRight = 39,
    keyDown = 40,
    keyInsert = 45,
    keyDelete = 46,
    key0 = 48,  // '0'..'9' are 48..57
    keyA = 65,  // 'A'..'Z' are 65..90, whatever the case typed
    keyF1 = 112,  // F1..F12 are 112..123
    keyF4 = 115,
};

// Shift state bits, as event procedures receive them in Shift.
enum ShiftBits : int16_t {
    shiftNone = 0,
    shiftShift = 1,
    shiftCtrl = 2,
    shiftAlt = 4,
};

struct KeyEvent {
    int16_t code = 0;   // a KeyCode
    int16_t shift = 0;  // ShiftBits
    uint8_t ch = 0;     // the CP437 character typed, 0 for none (arrows, F-keys, Ctrl+letter)
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Whether `k` is Ctrl+`letter` ('A'..'Z') with no other shift key.
constexpr bool isCtrlLetter(const KeyEvent& k, char letter) {
    return k.code == keyA + (letter - 'A') && k.shift == shiftCtrl;
}

// The key a single byte below 0x80 stands for (a typed character, a
// control key or Ctrl+letter). code 0 means the byte is no key.
KeyEvent keyForByte(uint8_t b);

enum class MouseAction : uint8_t { Press, Release, Drag, Move, WheelUp, WheelDown };
enum class MouseButton : uint8_t { None, Left, Middle, Right };

struct MouseEvent {
    MouseAction action = MouseAction::Press;
    MouseButton button = MouseButton::Left;
    int row = 0;  // 0-based screen cell
    int col = 0;
    int16_t shift = 0;
    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// The terminal changed size (in cells).
struct ResizeEvent {
    int rows = 0;
    int cols = 0;
    friend bool operator==(const ResizeEvent&, const ResizeEvent&) = default;
};

// Asks for a full repaint (Ctrl+L, return from suspend).
struct RepaintEvent {
    friend bool operator==(const RepaintEvent&, const RepaintEvent&) = default;
};

// A request from outside the keyboard and mouse to close the active form;
// it passes through Unload like any close.
struct CloseEvent {
    friend bool operator==(const CloseEvent&, const CloseEvent&) = default;
};

using InputEvent = std::variant<KeyEvent, MouseEvent, ResizeEvent, RepaintEvent, CloseEvent>;

}  // namespace rt
