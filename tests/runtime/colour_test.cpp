#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "rt/colour.h"
#include "rt/painter.h"
#include "rt/screen.h"
#include "support/error_of.h"

namespace {

using testing_support::errorOf;

TEST(Colour, CheckedTakesTheSixteenAndRaisesInvalidPropertyValueForTheRest) {
    struct Case {
        int16_t value;
        int error;  // 0 when it makes a colour
    };
    const Case cases[] = {{0, 0},     {7, 0},      {8, 0},      {15, 0},      {16, 380},
                          {-1, 380},  {255, 380},  {256, 380},  {-32768, 380}, {32767, 380}};
    for (const Case& c : cases) {
        int index = -1;
        EXPECT_EQ(errorOf([&] { index = rt::Colour::checked(c.value).index(); }), c.error) << c.value;
        if (c.error == 0) {
            EXPECT_EQ(index, c.value);
        }
    }
}

// A character and an attribute given the wrong way round do not build,
// from the painter through the screen to the cell the presenter reads.
template <class Ch, class At>
concept PaintsCell = requires(rt::Painter& p, rt::TextScreen& s, Ch ch, At at) {
    rt::Cell{ch, at};
    p.put(0, 0, ch, at);
    p.fill(rt::Rect{}, ch, at);
    s.put(0, 0, ch, at);
    s.fill(0, 0, 1, 1, ch, at);
};
static_assert(PaintsCell<uint8_t, rt::Attr>);
static_assert(!PaintsCell<rt::Attr, uint8_t>);
static_assert(!PaintsCell<uint8_t, uint8_t>, "an attribute is not a bare byte");
static_assert(sizeof(rt::Cell) == 2, "a cell is the two bytes of text video memory");

TEST(Attr, HoldsTextColourLowAndBackgroundHigh) {
    const rt::Attr a{14, 1};
    EXPECT_EQ(a.byte(), 0x1E);
    EXPECT_EQ(rt::Attr::ofByte(0x1E), a);
    EXPECT_EQ(a.inverse(), (rt::Attr{1, 14}));
    EXPECT_EQ(rt::Cell{}.attr, (rt::Attr{7, 0})) << "a cell starts light grey on black";
}

}  // namespace
