// The program's module: its state and the event procedures of frmHuebench.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "editor/swatch_grid.h"
#include "rt/appearance.h"
#include "rt/controls.h"
#include "rt/files.h"
#include "rt/form.h"

namespace editor {

using SwatchArray = std::array<rt::PictureBox*, kSwatchCount>;

class Huebench {
public:
    // Finds the controls of the loaded form by their design names.
    explicit Huebench(rt::Form& form);

    // Event procedures.
    void Form_Load();
    void Form_Unload(int16_t& Cancel);
    void lstColorElement_Click();
    void picFColor_Click(int16_t& Index);
    void picFColor_FocusIn(int16_t& Index);
    void picFColor_KeyDown(int16_t& Index, int16_t& KeyCode, int16_t& Shift);
    void picFColor_FocusOut(int16_t& Index);
    void picBColor_Click(int16_t& Index);
    void picBColor_FocusIn(int16_t& Index);
    void picBColor_KeyDown(int16_t& Index, int16_t& KeyCode, int16_t& Shift);
    void picBColor_FocusOut(int16_t& Index);
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdDefault_Click();
    void cboWallpaper_Click();
    void chkThreeD_Click();
    void chkShadow_Click();

    // The one step that gives the dialog its own colours.
    void ApplyDialogColors();

    // SchemeSnapshot's column past the appearance entries: the wallpaper choice.
    static constexpr int kWallpaperColumn = rt::AppearanceTable::kEntries;

    // Module state; all of it is zero when the program starts.
    int16_t SchemeSnapshot[2][kWallpaperColumn + 1] = {};
    int16_t SettingsChanged = 0;
    int16_t Restoring = 0;
    int16_t DialogForeColor = 0;
    int16_t DialogBackColor = 0;
    // The element table, by entry of the element list (kElements). Declared
    // 0..18 as the program declares it, one index for each value an entry
    // may hold (0..17 the appearance entries, 18 kDialogBoxElement); Form_Load
    // fills the list's ten entries and the other nine stay 0, read by nothing.
    int16_t ElementIndex[rt::AppearanceTable::kEntries + 1] = {};
    int16_t ForeSwatch = 0;
    int16_t BackSwatch = 0;

    // The form and its controls.
    rt::Form& frmHuebench;
    rt::Label& lblColorElement;
    rt::ListBox& lstColorElement;
    rt::Label& lblSample;
    rt::Frame& fraFC;
    SwatchArray picFColor;
    rt::Frame& fraBC;
    SwatchArray picBColor;
    rt::CommandButton& cmdOK;
    rt::CommandButton& cmdCancel;
    rt::CommandButton& cmdDefault;
    rt::Label& lblWallpaper;
    rt::ComboBox& cboWallpaper;
    rt::CheckBox& chkThreeD;
    rt::CheckBox& chkShadow;

    // Where the settings file is read and written; tests put a failing one here.
    rt::FileTable* files = &rt::files();
    // The settings file the user named, used exactly as given; empty for
    // HUEBENCH.INI in the current directory.
    std::string settingsPath;

private:
    // Form_Load's parts: the steps up to the colouring of the dialog, the
    // fall-back that replaces them after an error or where there is no
    // settings file (loadSettingsFile's false), and the steps after.
    bool loadSettingsFile();
    void loadFallBack();
    void finishLoad();

    // Which swatch array a choice is made in.
    enum class Layer { Fore, Back };
    // Swatch `number` of an array (error 9 outside 0..15) and its marked one.
    rt::PictureBox& swatch(Layer layer, int16_t number);
    int16_t& markedSwatch(Layer layer);

    // The swatch operations: ClearPicture, and the corner mark on both rows.
    // A marked swatch is its array's only tab stop, so each sets TabStop too.
    static void clearSwatch(rt::PictureBox& swatch);
    static void markSwatch(rt::PictureBox& swatch);
    // The ElementIndex value of the entry selected in the list.
    int16_t selectedElement() const;
    // Where a chosen colour goes: the appearance table or the dialog's own.
    void storeColour(Layer layer, int16_t colour);
    void moveMarkByKey(Layer layer, int16_t keyCode);
    // Reruns the wallpaper choice after a click, for those a colour shows in.
    void redrawWallpaperAfterClick();
};

}  // namespace editor
