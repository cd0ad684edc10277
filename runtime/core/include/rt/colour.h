// A text colour and a cell attribute made of two. A Colour is always one of
// the sixteen: an integer from outside becomes one only through
// Colour::checked, and the runtime's own constants are checked as it builds.
#pragma once

#include <array>
#include <cstdint>

#include "rt/error.h"
#include "rt/palette.h"

namespace rt {

class Colour {
public:
    constexpr Colour() = default;  // black
    // For colours written in the runtime's own code; one outside 0..15 does not build.
    consteval Colour(int index) : index_(static_cast<uint8_t>(index)) {
        if (index < 0 || index >= kColourCount) throw "not a text colour";
    }

    // `value` as a colour; outside 0..15 it raises 380 (invalid property value).
    static Colour checked(int16_t value) {
        if (static_cast<uint16_t>(value) >= kColourCount) raiseError(errInvalidPropertyValue);
        return Colour(Index{static_cast<uint8_t>(value)});
    }

    constexpr int index() const { return index_; }
    constexpr bool bright() const { return index_ >= 8; }
    // The program sees its colours as 16-bit integers.
    constexpr int16_t value() const { return index_; }
    constexpr const Rgb& rgb() const { return kCgaPalette[index_]; }

    friend constexpr bool operator==(Colour, Colour) = default;

private:
    friend class Attr;
    struct Index {
        uint8_t value;
    };
    constexpr explicit Colour(Index i) : index_(i.value) {}
    uint8_t index_ = 0;
};

// The sixteen in order, for code that goes through them all.
inline constexpr std::array<Colour, kColourCount> kAllColours = {0, 1, 2,  3,  4,  5,  6,  7,
                                                                 8, 9, 10, 11, 12, 13, 14, 15};

// A cell's attribute: text colour in the low four bits, background in the
// high four, as PC text video memory holds it. Every byte is an attribute.
class Attr {
public:
    constexpr Attr(Colour fore, Colour back)
        : byte_(static_cast<uint8_t>(back.index_ << 4 | fore.index_)) {}
    static constexpr Attr ofByte(uint8_t byte) { return Attr(byte); }

    constexpr Colour fore() const { return Colour(Colour::Index{static_cast<uint8_t>(byte_ & 15)}); }
    constexpr Colour back() const { return Colour(Colour::Index{static_cast<uint8_t>(byte_ >> 4)}); }
    constexpr uint8_t byte() const { return byte_; }
    constexpr Attr inverse() const { return {back(), fore()}; }

    friend constexpr bool operator==(Attr, Attr) = default;

private:
    constexpr explicit Attr(uint8_t byte) : byte_(byte) {}
    uint8_t byte_;
};

}  // namespace rt
