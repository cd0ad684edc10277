// The three picture wallpapers, drawn on the bare text screen and handed to
// the runtime as the desktop.
#pragma once

#include <cstdint>

namespace wallpaper {

// 1 draws the Logo, 2 the Bricks, 3 the Window. Picture is not modified.
void DrawWallpaper(int16_t& Picture);

}  // namespace wallpaper
