// The Logo: a grey panel with a framed window glyph whose four openings are
// filled red, green, blue and yellow, and three lines of text.
#include <iterator>
#include <span>

#include "rt/program.h"
#include "wallpaper/pictures.h"
#include "wallpaper/templates.h"

namespace wallpaper {

namespace {

struct PanelRows {
    const std::string_view* row;
    int count;
};

// 21 rows, for screens of up to 25 rows.
constexpr PanelRows kShortPanel[] = {
    {&LogoRow1, 1}, {&LogoRow2, 1}, {&LogoRow3, 1}, {&LogoRow4, 5}, {&LogoRow3, 1},
    {&LogoRow4, 5}, {&LogoRow3, 1}, {&LogoRow2, 1}, {&LogoRow5, 1}, {&LogoRow6, 1},
    {&LogoRow7, 1}, {&LogoRow2, 1}, {&LogoRow8, 1},
};

// 40 rows printed with line end; a blank row without one closes the panel.
constexpr PanelRows kTallPanel[] = {
    {&LogoRow0, 1}, {&LogoRow1, 1}, {&LogoRow2, 3}, {&LogoRow3, 2}, {&LogoRow4, 8},
    {&LogoRow3, 2}, {&LogoRow4, 8}, {&LogoRow3, 2}, {&LogoRow2, 2}, {&LogoRow5, 1},
    {&LogoRow2, 1}, {&LogoRow6, 1}, {&LogoRow2, 1}, {&LogoRow7, 1}, {&LogoRow2, 5},
    {&LogoRow8, 1},
};

struct PaneGeometry {
    int16_t height;  // screen height it applies to, 0 for any other
    int16_t upperOffset;
    int16_t lowerOffset;
    int16_t paneRows;
};

constexpr PaneGeometry kPaneGeometry[] = {
    {25, 4, 5, 5},
    {43, 8, 10, 8},
    {0, 10, 12, 8},
};

const PaneGeometry& paneGeometry(int16_t height) {
    for (const PaneGeometry& g : kPaneGeometry)
        if (g.height == height) return g;
    return kPaneGeometry[std::size(kPaneGeometry) - 1];
}

constexpr int16_t kLeftOpening = 31;
constexpr int16_t kRightOpening = 40;

void fillPane(int16_t fore, int16_t firstRow, int16_t rows, int16_t column) {
    rt::SetTextColor(fore, std::nullopt);  // the panel's grey stays behind
    for (int16_t r = firstRow; r < firstRow + rows; ++r) {
        rt::SetCursor(r, column);
        rt::PrintText(PaneFill, false);
    }
}

}  // namespace

void drawLogo(int16_t height) {
    clearToBlack();
    rt::SetTextColor(0, 7);
    rt::SetCursor(height < 50 ? 2 : 4, kPictureColumn);

    for (const PanelRows& run :
         height <= 25 ? std::span<const PanelRows>(kShortPanel) : std::span<const PanelRows>(kTallPanel))
        for (int i = 0; i < run.count; ++i) printRowWithLineEnd(*run.row);
    if (height > 25) rt::PrintText(LogoRow0, false);

    const PaneGeometry& g = paneGeometry(height);
    const int16_t upper = static_cast<int16_t>(g.upperOffset + 1);
    const int16_t lower = static_cast<int16_t>(g.paneRows + g.lowerOffset + 1);
    fillPane(4, upper, g.paneRows, kLeftOpening);
    fillPane(2, upper, g.paneRows, kRightOpening);
    fillPane(1, lower, g.paneRows, kLeftOpening);
    fillPane(14, lower, g.paneRows, kRightOpening);
}

}  // namespace wallpaper
