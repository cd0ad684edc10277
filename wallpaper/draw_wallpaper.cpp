#include "wallpaper/draw_wallpaper.h"

namespace wallpaper {

void DrawWallpaper(int16_t&) {}

}  // namespace wallpaper
