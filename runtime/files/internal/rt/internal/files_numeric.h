// Converts the text of one input field to a 16-bit integer, fed one byte at a
// time so that a field of any length is read in constant memory.
#pragma once

#include <cstdint>
#include <string_view>

namespace rt {

class NumericField {
public:
    // Takes the next byte of the field; bytes after the end of the number
    // are ignored.
    void feed(unsigned char c);
    // Whether the number has ended, so that further bytes change nothing.
    bool done() const { return state_ == State::Done; }

    // The value, rounded half to even; raises 6 when it does not fit in 16
    // bits. A field that does not begin with a number gives 0.
    int16_t value() const;

    // Convenience for a whole field held in memory.
    static int16_t convert(std::string_view text);

private:
    enum class State : uint8_t {
        Blanks,       // before anything but spaces and tabs
        AfterSign,
        Integer,
        Fraction,
        ExponentMark, // just after E or D
        ExponentSign,
        Exponent,
        Ampersand,
        Radix,        // digits of &H or &O
        Done,
    };

    void addDigit(int digit, bool afterPoint);
    int16_t decimalValue() const;
    int16_t radixValue() const;

    static constexpr int kKeptDigits = 8;
    static constexpr int64_t kSaturation = int64_t{1} << 40;

    State state_ = State::Blanks;
    bool negative_ = false;

    // Decimal: significant digits kept, whether a non-zero digit was dropped
    // after them, and the power of ten of the first significant digit's
    // position counted from the decimal point (1 for "5", 0 for ".5").
    char digits_[kKeptDigits] = {};
    int kept_ = 0;
    bool droppedNonZero_ = false;
    int64_t pointPosition_ = 0;
    bool exponentNegative_ = false;
    int64_t exponent_ = 0;

    // &H and &O: the radix and the value, saturated past 16 bits.
    int radix_ = 0;
    uint32_t radixValue_ = 0;
};

}  // namespace rt
