// A text screen as an SVG picture: each cell its character in its CGA
// colours on a monospace grid.
#pragma once

#include <string>

#include "rt/screen.h"

namespace tools {

std::string screenToSvg(const rt::TextScreen& screen);

}  // namespace tools
