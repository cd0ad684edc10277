#include "key_tables.h"

#include <array>

#include "rt/internal/terminal_sequences.h"

namespace rt::term {

namespace {

struct CharKey {
    char ch;
    int16_t code;
    int16_t shift;
};

// The punctuation keys of a US keyboard, by the character they type: the
// key's code and whether Shift was down for it.
constexpr CharKey kPunctuation[] = {
    {' ', keySpace, 0}, {'!', key0 + 1, shiftShift}, {'"', 222, shiftShift}, {'#', key0 + 3, shiftShift},
    {'$', key0 + 4, shiftShift}, {'%', key0 + 5, shiftShift}, {'&', key0 + 7, shiftShift},
    {'\'', 222, 0}, {'(', key0 + 9, shiftShift}, {')', key0, shiftShift}, {'*', key0 + 8, shiftShift},
    {'+', 187, shiftShift}, {',', 188, 0}, {'-', 189, 0}, {'.', 190, 0}, {'/', 191, 0},
    {':', 186, shiftShift}, {';', 186, 0}, {'<', 188, shiftShift}, {'=', 187, 0},
    {'>', 190, shiftShift}, {'?', 191, shiftShift}, {'@', key0 + 2, shiftShift},
    {'[', 219, 0}, {'\\', 220, 0}, {']', 221, 0}, {'^', key0 + 6, shiftShift},
    {'_', 189, shiftShift}, {'`', 192, 0}, {'{', 219, shiftShift}, {'|', 220, shiftShift},
    {'}', 221, shiftShift}, {'~', 192, shiftShift},
};

// Control bytes that are keys of their own rather than Ctrl+letter.
struct ControlKey {
    uint8_t byte;
    KeyEvent key;
};
constexpr ControlKey kControls[] = {
    {0x00, {keySpace, shiftCtrl, 0}},
    {0x08, {keyBackspace, 0, 0}},
    {0x09, {keyTab, 0, 0}},
    {0x0D, {keyEnter, 0, 0}},
    {0x1B, {keyEscape, 0, 0}},
    {0x1C, {220, shiftCtrl, 0}},
    {0x1D, {221, shiftCtrl, 0}},
    {0x1E, {key0 + 6, shiftCtrl, 0}},
    {0x1F, {189, shiftCtrl, 0}},
    {0x7F, {keyBackspace, 0, 0}},
};

constexpr std::array<KeyEvent, 128> buildByteKeys() {
    std::array<KeyEvent, 128> t{};
    for (int b = 1; b <= 26; ++b) t[b] = KeyEvent{static_cast<int16_t>(keyA + b - 1), shiftCtrl, 0};
    for (const auto& c : kControls) t[c.byte] = c.key;
    for (const auto& p : kPunctuation)
        t[static_cast<uint8_t>(p.ch)] = KeyEvent{p.code, p.shift, static_cast<uint8_t>(p.ch)};
    for (int d = 0; d < 10; ++d) t['0' + d] = KeyEvent{static_cast<int16_t>(key0 + d), 0, static_cast<uint8_t>('0' + d)};
    for (int l = 0; l < 26; ++l) {
        t['a' + l] = KeyEvent{static_cast<int16_t>(keyA + l), 0, static_cast<uint8_t>('a' + l)};
        t['A' + l] = KeyEvent{static_cast<int16_t>(keyA + l), shiftShift, static_cast<uint8_t>('A' + l)};
    }
    return t;
}
constexpr std::array<KeyEvent, 128> kByteKeys = buildByteKeys();

struct NumberKey {
    int n;
    int16_t code;
    int16_t shift = 0;
};
constexpr NumberKey kTildeKeys[] = {
    {1, keyHome}, {2, keyInsert}, {3, keyDelete}, {4, keyEnd}, {5, keyPageUp}, {6, keyPageDown},
    {7, keyHome}, {8, keyEnd},
    {11, keyF1}, {12, keyF1 + 1}, {13, keyF1 + 2}, {14, keyF1 + 3}, {15, keyF1 + 4},
    {17, keyF1 + 5}, {18, keyF1 + 6}, {19, keyF1 + 7}, {20, keyF1 + 8}, {21, keyF1 + 9},
    {23, keyF1 + 10}, {24, keyF1 + 11},
    // The VT220's F13-F20, which the Linux console's keymap and rxvt send for
    // Shift+F3 to Shift+F10 (their Shift+F1 and F2 are F11 and F12 again).
    {25, keyF1 + 2, shiftShift}, {26, keyF1 + 3, shiftShift}, {28, keyF1 + 4, shiftShift},
    {29, keyF1 + 5, shiftShift}, {31, keyF1 + 6, shiftShift}, {32, keyF1 + 7, shiftShift},
    {33, keyF1 + 8, shiftShift}, {34, keyF1 + 9, shiftShift},
};

struct FinalKey {
    uint8_t final;
    int16_t code;
};
constexpr FinalKey kFinalKeys[] = {
    {'A', keyUp}, {'B', keyDown}, {'C', keyRight}, {'D', keyLeft}, {'H', keyHome}, {'F', keyEnd},
    {'P', keyF1}, {'Q', keyF1 + 1}, {'R', keyF1 + 2}, {'S', keyF1 + 3},
};

struct FinalShift {
    uint8_t final;
    int16_t shift;
};
constexpr FinalShift kKeyFinals[] = {
    {seq::kKeyFinal, 0},
    {seq::kRxvtCtrlFinal, shiftCtrl},
    {seq::kRxvtShiftFinal, shiftShift},
    {seq::kRxvtCtrlShiftFinal, shiftCtrl | shiftShift},
};

constexpr FinalKey kRxvtArrows[] = {
    {seq::kRxvtArrowUp, keyUp}, {seq::kRxvtArrowDown, keyDown},
    {seq::kRxvtArrowRight, keyRight}, {seq::kRxvtArrowLeft, keyLeft},
};

}  // namespace

}  // namespace rt::term

namespace rt {

KeyEvent keyForByte(uint8_t b) { return b < term::kByteKeys.size() ? term::kByteKeys[b] : KeyEvent{}; }

}  // namespace rt

namespace rt::term {

KeyEvent keyForTilde(int n) {
    for (const auto& k : kTildeKeys)
        if (k.n == n) return KeyEvent{k.code, k.shift, 0};
    return KeyEvent{};
}

int16_t keyForFinal(uint8_t final) {
    for (const auto& k : kFinalKeys)
        if (k.final == final) return k.code;
    return 0;
}

int16_t shiftForKeyFinal(uint8_t final) {
    for (const auto& f : kKeyFinals)
        if (f.final == final) return f.shift;
    return -1;
}

int16_t keyForRxvtArrow(uint8_t final) {
    for (const auto& k : kRxvtArrows)
        if (k.final == final) return k.code;
    return 0;
}

int16_t shiftForModifier(int m) {
    if (m < 2) return 0;
    const int bits = m - 1;  // 1 Shift, 2 Alt, 4 Ctrl, 8 Meta
    int16_t s = 0;
    if (bits & 1) s |= shiftShift;
    if (bits & 4) s |= shiftCtrl;
    if (bits & (2 | 8)) s |= shiftAlt;
    return s;
}

int16_t shiftForMouse(int b) {
    int16_t s = 0;
    if (b & 4) s |= shiftShift;
    if (b & 8) s |= shiftAlt;
    if (b & 16) s |= shiftCtrl;
    return s;
}

}  // namespace rt::term
