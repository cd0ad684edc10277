// The shape of the two swatch arrays, one swatch per text colour in two
// rows; the form's design and the procedures that move the mark share it.
#pragma once

#include <cstdint>

#include "rt/palette.h"

namespace editor {

inline constexpr int16_t kSwatchCount = rt::kColourCount;
inline constexpr int16_t kSwatchesPerRow = 8;

}  // namespace editor
