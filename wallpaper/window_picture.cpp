// The Window: two framed two-pane windows beside a block that widens
// downwards, over a slanted base, yellow on black.
#include <array>

#include "rt/program.h"
#include "wallpaper/pictures.h"
#include "wallpaper/templates.h"

namespace wallpaper {

namespace {

struct WindowRow {
    const std::string_view* text;
    bool onShortScreens;  // short screens have no room for every row
};

constexpr std::array<WindowRow, 26> kWindowRows = {{
    {&WindowRow0, true},   {&WindowRow1, true},   {&WindowRow2, true},   {&WindowRow3, false},
    {&WindowRow4, true},   {&WindowRow5, true},   {&WindowRow6, true},   {&WindowRow7, true},
    {&WindowRow8, true},   {&WindowRow9, true},   {&WindowRow10, true},  {&WindowRow11, false},
    {&WindowRow12, true},  {&WindowRow13, true},  {&WindowRow14, true},  {&WindowRow15, true},
    {&WindowRow16, true},  {&WindowRow17, true},  {&WindowRow18, true},  {&WindowRow19, true},
    {&WindowRow20, true},  {&WindowRow21, true},  {&WindowRow22, false}, {&WindowRow23, false},
    {&WindowRow24, false}, {&WindowRow25, false},
}};

int16_t firstRow(int16_t height) {
    if (height == 25) return 4;
    if (height == 43) return 10;
    return 12;
}

}  // namespace

void drawWindow(int16_t height) {
    clearToBlack();
    rt::SetTextColor(14, 0);
    rt::SetCursor(firstRow(height), kPictureColumn);
    const bool shortScreen = height <= 25;
    for (const WindowRow& row : kWindowRows)
        if (row.onShortScreens || !shortScreen) printRowWithLineEnd(*row.text);
}

}  // namespace wallpaper
