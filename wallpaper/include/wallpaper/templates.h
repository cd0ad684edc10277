// The rows the three pictures are printed from, as CP437 byte strings.
#pragma once

#include <string>

namespace wallpaper {

// Logo: 38 columns each, printed from column 20.
extern const std::string LogoRow0;  // blank
extern const std::string LogoRow1;  // top border
extern const std::string LogoRow2;  // empty row inside the border
extern const std::string LogoRow3;  // bar of the window glyph
extern const std::string LogoRow4;  // sides of the glyph with two openings
extern const std::string LogoRow5;
extern const std::string LogoRow6;
extern const std::string LogoRow7;
extern const std::string LogoRow8;  // bottom border
extern const std::string PaneFill;  // fills one opening of the glyph

// Bricks: a course longer than the screen, so that its first and last 80
// characters give the two offsets of the bond.
extern const std::string BrickCourse;
extern const std::string BrickJoint;

// Window: two framed windows over a widening block, then a slanted base.
extern const std::string WindowRow0;
extern const std::string WindowRow1;
extern const std::string WindowRow2;
extern const std::string WindowRow3;
extern const std::string WindowRow4;
extern const std::string WindowRow5;
extern const std::string WindowRow6;
extern const std::string WindowRow7;
extern const std::string WindowRow8;
extern const std::string WindowRow9;
extern const std::string WindowRow10;
extern const std::string WindowRow11;
extern const std::string WindowRow12;
extern const std::string WindowRow13;
extern const std::string WindowRow14;
extern const std::string WindowRow15;
extern const std::string WindowRow16;
extern const std::string WindowRow17;
extern const std::string WindowRow18;
extern const std::string WindowRow19;
extern const std::string WindowRow20;
extern const std::string WindowRow21;
extern const std::string WindowRow22;
extern const std::string WindowRow23;
extern const std::string WindowRow24;
extern const std::string WindowRow25;

}  // namespace wallpaper
