// The rows the three pictures are printed from, as CP437 byte strings.
#pragma once

#include <string_view>

namespace wallpaper {

// Logo: 38 columns each, printed from column 20.
extern const std::string_view LogoRow0;  // blank
extern const std::string_view LogoRow1;  // top border
extern const std::string_view LogoRow2;  // empty row inside the border
extern const std::string_view LogoRow3;  // bar of the window glyph
extern const std::string_view LogoRow4;  // sides of the glyph with two openings
extern const std::string_view LogoRow5;
extern const std::string_view LogoRow6;
extern const std::string_view LogoRow7;
extern const std::string_view LogoRow8;  // bottom border
extern const std::string_view PaneFill;  // fills one opening of the glyph

// Bricks: a course longer than the screen, so that its first and last 80
// characters give the two offsets of the bond.
extern const std::string_view BrickCourse;
extern const std::string_view BrickJoint;

// Window: two framed windows over a widening block, then a slanted base.
extern const std::string_view WindowRow0;
extern const std::string_view WindowRow1;
extern const std::string_view WindowRow2;
extern const std::string_view WindowRow3;
extern const std::string_view WindowRow4;
extern const std::string_view WindowRow5;
extern const std::string_view WindowRow6;
extern const std::string_view WindowRow7;
extern const std::string_view WindowRow8;
extern const std::string_view WindowRow9;
extern const std::string_view WindowRow10;
extern const std::string_view WindowRow11;
extern const std::string_view WindowRow12;
extern const std::string_view WindowRow13;
extern const std::string_view WindowRow14;
extern const std::string_view WindowRow15;
extern const std::string_view WindowRow16;
extern const std::string_view WindowRow17;
extern const std::string_view WindowRow18;
extern const std::string_view WindowRow19;
extern const std::string_view WindowRow20;
extern const std::string_view WindowRow21;
extern const std::string_view WindowRow22;
extern const std::string_view WindowRow23;
extern const std::string_view WindowRow24;
extern const std::string_view WindowRow25;

}  // namespace wallpaper
