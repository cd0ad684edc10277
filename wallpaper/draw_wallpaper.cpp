#include "wallpaper/draw_wallpaper.h"

#include "rt/program.h"
#include "wallpaper/pictures.h"

namespace wallpaper {

void clearToBlack() {
    rt::SetTextColor(7, 0);
    rt::ClearScreen();
}

void printRowWithLineEnd(std::string_view row) {
    rt::PrintText(row, true);
    rt::SetCursor(std::nullopt, kPictureColumn);
}

// No trap here: a failure to snapshot or to show the forms again is the
// runtime's to report.
void DrawWallpaper(int16_t& Picture) {
    rt::AppearanceTable& appearance = rt::ScreenAppearance();
    const int16_t desktopFore = appearance.read(rt::DesktopFore);
    const int16_t desktopBack = appearance.read(rt::DesktopBack);

    rt::HideForms();
    rt::ProcessEvents();

    const int16_t height = rt::ScreenHeight();
    switch (Picture) {
    case 1: drawLogo(height); break;
    case 2: drawBricks(height, desktopFore, desktopBack); break;
    case 3: drawWindow(height); break;
    default: break;
    }

    appearance.write(rt::DesktopPattern, 0);  // the screen as printed becomes the desktop
    rt::ShowForms();
    rt::ProcessEvents();
}

}  // namespace wallpaper
