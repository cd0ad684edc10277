// The Bricks: courses of 8-column bricks, each offset by 4 columns against
// the next, in the desktop colours.
#include "rt/program.h"
#include "wallpaper/pictures.h"
#include "wallpaper/templates.h"

namespace wallpaper {

namespace {

constexpr int16_t kColumns = 80;

void printCourse(int16_t row, std::string_view course) {
    rt::SetCursor(row, 1);
    rt::PrintText(course, false);  // ends in the last column without scrolling
}

void printJoints(int16_t row, int16_t firstColumn) {
    for (int16_t c = firstColumn; c <= kColumns; c = static_cast<int16_t>(c + 8)) {
        rt::SetCursor(row, c);
        rt::PrintText(BrickJoint, false);
    }
}

}  // namespace

void drawBricks(int16_t height, int16_t desktopFore, int16_t desktopBack) {
    clearToBlack();
    rt::SetTextColor(desktopFore, desktopBack);
    // The two slices of the longer course give the two offsets of the bond.
    const std::string_view left = BrickCourse.substr(0, kColumns);
    const std::string_view right = BrickCourse.substr(BrickCourse.size() - kColumns);
    for (int16_t r = 1; r <= height - 1; r = static_cast<int16_t>(r + 2)) {
        const auto next = static_cast<int16_t>(r + 1);
        printCourse(r, left);
        printCourse(next, right);
        printJoints(r, 3);
        printJoints(next, 7);
    }
    if (height < 50) {  // the pairs stop one row short on 25 and 43 rows
        printCourse(height, left);
        printJoints(height, 3);
    }
}

}  // namespace wallpaper
