// The three pictures, each printed on the bare text screen while the forms
// are hidden. Rows and columns count from 1.
#pragma once

#include <cstdint>
#include <string>

namespace wallpaper {

constexpr int16_t kPictureColumn = 20;  // where the Logo and Window rows start

void drawLogo(int16_t height);
void drawBricks(int16_t height, int16_t desktopFore, int16_t desktopBack);
void drawWindow(int16_t height);

// Grey on black over the whole screen, the start of every picture.
void clearToBlack();
// Prints the row, then puts the cursor at the picture column of the next row.
void printRowWithLineEnd(std::string_view row);

}  // namespace wallpaper
