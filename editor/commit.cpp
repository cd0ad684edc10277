// What becomes of the edits: OK saves them, Cancel puts back the committed
// state, Default the start-up one, and closing asks when there are edits.
#include <string>
#include <string_view>

#include "editor/huebench.h"
#include "editor/screen_text.h"
#include "editor/settings_file.h"
#include "rt/error.h"
#include "rt/program.h"

namespace editor {

namespace {
constexpr char kTitle[] = "Huebench";
constexpr char kSaveFailed[] = "Error writing to HUEBENCH.INI file. Cannot save current settings.";
constexpr char kSaveQuestion[] = "Save current settings in HUEBENCH.INI file?";

// A message naming the file the user chose where it names HUEBENCH.INI.
std::string naming(const std::string& settingsPath, std::string message) {
    if (settingsPath.empty()) return message;
    constexpr std::string_view name = kSettingsDisplayName;
    return message.replace(message.find(name), name.size(), ScreenText(settingsPath));
}
}  // namespace

// The edits count as saved only once the file has been committed; a save
// that fails anywhere, its last step included, leaves them unsaved so that
// closing still asks about them.
void Huebench::cmdOK_Click() {
    SettingsWriter writer(*files, ".", settingsPath);
    try {
        writer.open();
        const rt::AppearanceTable& appearance = rt::ScreenAppearance();
        for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) writer.write(appearance.read(i));
        writer.write(cboWallpaper.selectedIndex());
        writer.write(DialogForeColor);
        writer.write(DialogBackColor);
        writer.commit();
        SettingsChanged = 0;
    } catch (const rt::RuntimeError&) {
        writer.abandon();
        rt::MessageBox(naming(settingsPath, kSaveFailed), rt::buttonsOk, kTitle);
    }
    rt::UnloadForm(frmHuebench);
}

void Huebench::cmdCancel_Click() {
    Restoring = -1;
    frmHuebench.setVisible(false);
    rt::AppearanceTable& appearance = rt::ScreenAppearance();
    for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) appearance.write(i, SchemeSnapshot[1][i]);
    cboWallpaper.setSelectedIndex(SchemeSnapshot[1][kWallpaperColumn]);
    SettingsChanged = 0;
    Restoring = 0;
    rt::UnloadForm(frmHuebench);
}

void Huebench::cmdDefault_Click() {
    SettingsChanged = -1;
    rt::AppearanceTable& appearance = rt::ScreenAppearance();
    for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) appearance.write(i, SchemeSnapshot[0][i]);
    DialogForeColor = 0;
    DialogBackColor = 7;
    lblSample.setForeColor(DialogForeColor);
    lblSample.setBackColor(DialogBackColor);
    ApplyDialogColors();
    chkThreeD.setValue(static_cast<int16_t>(-appearance.read(rt::ThreeD)));
    chkShadow.setValue(static_cast<int16_t>(-appearance.read(rt::WindowShadow)));
    cboWallpaper.setSelectedIndex(0);
    lstColorElement_Click();
}

// The unload requests of cmdOK_Click and cmdCancel_Click do nothing here,
// since this unload is already under way.
void Huebench::Form_Unload(int16_t& Cancel) {
    if (!SettingsChanged) return;
    const int16_t answer = rt::MessageBox(naming(settingsPath, kSaveQuestion), rt::buttonsYesNoCancel, kTitle);
    if (answer == rt::answerCancel) Cancel = -1;
    else if (answer == rt::answerYes) cmdOK_Click();
    else cmdCancel_Click();
}

}  // namespace editor
