// Form_Load: records the start-up appearance, applies the settings file and
// records the result as the committed state.
#include "editor/choice_tables.h"
#include "editor/huebench.h"
#include "editor/settings_file.h"
#include "rt/error.h"
#include "rt/program.h"

namespace editor {

void Huebench::Form_Load() {
    bool fellBack = false;
    try {
        fellBack = !loadSettingsFile();
    } catch (const rt::RuntimeError&) {
        fellBack = true;
    }
    if (fellBack) loadFallBack();
    // The trap covers the remaining steps too, but sends an error there to
    // the fall-back only once; a second one goes to the runtime's report.
    for (;;) {
        try {
            finishLoad();
            return;
        } catch (const rt::RuntimeError&) {
            if (fellBack) throw;
            loadFallBack();
            fellBack = true;
        }
    }
}

bool Huebench::loadSettingsFile() {
    rt::AppearanceTable& appearance = rt::ScreenAppearance();
    Restoring = -1;
    for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) SchemeSnapshot[0][i] = appearance.read(i);
    for (const WallpaperEntry& w : kWallpapers) cboWallpaper.AddEntry(w.text);

    // Each value takes effect before the next is read; the reader closes
    // the file however this ends.
    SettingsReader reader(*files, ".", settingsPath);
    if (!reader.openIfPresent()) return false;
    for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) appearance.write(i, reader.next());
    cboWallpaper.setSelectedIndex(reader.next());
    DialogForeColor = reader.next();
    DialogBackColor = reader.next();

    lblSample.setForeColor(DialogForeColor);
    lblSample.setBackColor(DialogBackColor);
    ApplyDialogColors();
    reader.close();
    return true;
}

// Undoes whatever the file had applied; the controls keep their designed
// colours, which are the default dialog colours.
void Huebench::loadFallBack() {
    rt::AppearanceTable& appearance = rt::ScreenAppearance();
    for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) appearance.write(i, SchemeSnapshot[0][i]);
    cboWallpaper.setSelectedIndex(0);
    DialogForeColor = 0;
    DialogBackColor = 7;
}

void Huebench::finishLoad() {
    rt::AppearanceTable& appearance = rt::ScreenAppearance();
    for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) SchemeSnapshot[1][i] = appearance.read(i);
    SchemeSnapshot[1][kWallpaperColumn] = cboWallpaper.selectedIndex();

    chkThreeD.setValue(static_cast<int16_t>(-appearance.read(rt::ThreeD)));
    chkShadow.setValue(static_cast<int16_t>(-appearance.read(rt::WindowShadow)));

    // Filled only once, should these steps run again after the fall-back.
    if (lstColorElement.count() == 0)
        for (const ElementEntry& e : kElements) lstColorElement.AddEntry(e.text);
    lstColorElement.setSelectedIndex(0);
    static_assert(kElementCount <= static_cast<int>(sizeof ElementIndex / sizeof ElementIndex[0]));
    for (int k = 0; k < kElementCount; ++k) ElementIndex[k] = kElements[k].elementIndex;

    frmHuebench.setTop((rt::ScreenHeight() - frmHuebench.height()) / 2);
    frmHuebench.setLeft((rt::ScreenWidth() - frmHuebench.width()) / 2);

    SettingsChanged = 0;
    Restoring = 0;
}

}  // namespace editor
