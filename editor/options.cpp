// The settings that are not colours: the wallpaper, the 3-D look and the
// window shadow, each written to the appearance table at once.
#include "editor/choice_tables.h"
#include "editor/huebench.h"
#include "rt/program.h"
#include "wallpaper/draw_wallpaper.h"

namespace editor {

void Huebench::cboWallpaper_Click() {
    const int16_t c = cboWallpaper.selectedIndex();
    if (c >= 0 && c < kWallpaperCount) {
        const WallpaperEntry& choice = kWallpapers[c];
        if (choice.picture == 0) {
            rt::ScreenAppearance().write(rt::DesktopPattern, choice.pattern);
        } else {
            int16_t picture = choice.picture;
            wallpaper::DrawWallpaper(picture);
            // While restoring, the dialog is not on the screen to take it.
            if (!Restoring) cboWallpaper.SetFocus();
        }
    }
    SettingsChanged = -1;
}

void Huebench::chkThreeD_Click() {
    SettingsChanged = -1;
    rt::ScreenAppearance().write(rt::ThreeD, static_cast<int16_t>(-chkThreeD.value()));
}

void Huebench::chkShadow_Click() {
    SettingsChanged = -1;
    rt::ScreenAppearance().write(rt::WindowShadow, static_cast<int16_t>(-chkShadow.value()));
}

}  // namespace editor
