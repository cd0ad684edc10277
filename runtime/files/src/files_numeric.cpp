#include "rt/internal/files_numeric.h"

#include <algorithm>

#include "rt/error.h"

namespace rt {

namespace {
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isExponentMark(unsigned char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

int radixDigit(unsigned char c, int radix) {
    int d = -1;
    if (isDigit(c)) d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    return d < radix ? d : -1;
}
}  // namespace

void NumericField::addDigit(int digit, bool afterPoint) {
    if (kept_ == 0 && digit == 0) {
        // Leading zeros only move the point once they follow it.
        if (afterPoint) pointPosition_ = std::max(pointPosition_ - 1, -kSaturation);
        return;
    }
    if (!afterPoint) pointPosition_ = std::min(pointPosition_ + 1, kSaturation);
    if (kept_ < kKeptDigits) digits_[kept_++] = static_cast<char>(digit);
    else if (digit != 0) droppedNonZero_ = true;
}

void NumericField::feed(unsigned char c) {
    switch (state_) {
    case State::Blanks:
        if (c == ' ' || c == '\t') return;
        if (c == '+' || c == '-') {
            negative_ = c == '-';
            state_ = State::AfterSign;
            return;
        }
        if (c == '&') {
            state_ = State::Ampersand;
            return;
        }
        [[fallthrough]];
    case State::AfterSign:
        if (isDigit(c)) {
            addDigit(c - '0', false);
            state_ = State::Integer;
        } else if (c == '.') {
            state_ = State::Fraction;
        } else {
            state_ = State::Done;
        }
        return;
    case State::Integer:
    case State::Fraction:
        if (isDigit(c)) addDigit(c - '0', state_ == State::Fraction);
        else if (c == '.' && state_ == State::Integer) state_ = State::Fraction;
        else if (isExponentMark(c)) state_ = State::ExponentMark;
        else state_ = State::Done;
        return;
    case State::ExponentMark:
        if (c == '+' || c == '-') {
            exponentNegative_ = c == '-';
            state_ = State::ExponentSign;
            return;
        }
        [[fallthrough]];
    case State::ExponentSign:
    case State::Exponent:
        if (isDigit(c)) {
            exponent_ = std::min(exponent_ * 10 + (c - '0'), kSaturation);
            state_ = State::Exponent;
        } else {
            state_ = State::Done;
        }
        return;
    case State::Ampersand:
        if (c == 'H' || c == 'h') radix_ = 16;
        else if (c == 'O' || c == 'o') radix_ = 8;
        state_ = radix_ != 0 ? State::Radix : State::Done;
        return;
    case State::Radix: {
        const int d = radixDigit(c, radix_);
        if (d < 0) state_ = State::Done;
        else radixValue_ = std::min<uint32_t>(radixValue_ * static_cast<uint32_t>(radix_) + static_cast<uint32_t>(d), 0x10000);
        return;
    }
    case State::Done:
        return;
    }
}

int16_t NumericField::radixValue() const {
    if (radixValue_ > 0xFFFF) raiseError(errOverflow);
    // A 16-bit literal is the bit pattern of the integer.
    return static_cast<int16_t>(static_cast<uint16_t>(radixValue_));
}

int16_t NumericField::decimalValue() const {
    if (kept_ == 0) return 0;
    const int64_t power = pointPosition_ + (exponentNegative_ ? -exponent_ : exponent_);
    // The value is 0.d1d2d3... times ten to `power`.
    if (power > 5) raiseError(errOverflow);
    if (power < 0) return 0;

    const int integerDigits = static_cast<int>(power);
    int32_t whole = 0;
    for (int i = 0; i < integerDigits; ++i) whole = whole * 10 + (i < kept_ ? digits_[i] : 0);

    const int firstFraction = integerDigits < kept_ ? digits_[integerDigits] : 0;
    bool restNonZero = droppedNonZero_;
    for (int i = integerDigits + 1; i < kept_; ++i) restNonZero = restNonZero || digits_[i] != 0;

    if (firstFraction > 5 || (firstFraction == 5 && (restNonZero || whole % 2 != 0))) ++whole;

    if (negative_) whole = -whole;
    if (whole < INT16_MIN || whole > INT16_MAX) raiseError(errOverflow);
    return static_cast<int16_t>(whole);
}

int16_t NumericField::value() const { return radix_ != 0 ? radixValue() : decimalValue(); }

int16_t NumericField::convert(std::string_view text) {
    NumericField field;
    for (char c : text) field.feed(static_cast<unsigned char>(c));
    return field.value();
}

}  // namespace rt
