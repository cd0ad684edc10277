#include <gtest/gtest.h>

#include "rt/colour.h"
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

}  // namespace
