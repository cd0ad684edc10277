// Every colour a program passes is one of the text colours; anything else
// is an invalid property value.
#pragma once

#include <cstdint>

#include "rt/error.h"
#include "rt/palette.h"

namespace rt {

inline void checkColour(int16_t colour) {
    if (static_cast<uint16_t>(colour) >= kColourCount) raiseError(errInvalidPropertyValue);
}

}  // namespace rt
