// What the monkey reads back from the running program after each event:
// the module state, the controls it shows and where they are, and the
// current directory's files.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "editor/swatch_grid.h"
#include "rt/appearance.h"
#include "rt/internal/headless.h"
#include "rt/painter.h"

namespace monkey {

// A control the monkey can aim the mouse at.
struct Target {
    std::string name;
    int16_t index = -1;
    rt::Rect rect;
};

struct SwatchState {
    bool tabStop = false;
    bool shown = false;
    bool marked = false;  // the kept image holds the corner mark
    bool clear = false;   // never printed on, or cleared
    int16_t foreColor = 0;
    int16_t backColor = 0;
    rt::Rect rect;
};
using SwatchStates = std::array<SwatchState, editor::kSwatchCount>;

struct Observation {
    bool formFound = false;  // frmHuebench is loaded
    bool modal = false;      // a message box is up
    bool popup = false;      // a drop-down, window menu or move in progress
    bool minimized = false;
    bool formsHidden = false;
    bool formVisible = false;
    rt::Rect formRect;
    std::vector<Target> targets;  // shown controls of the active form

    // Module state.
    int16_t foreSwatch = 0, backSwatch = 0;
    int16_t settingsChanged = 0, restoring = 0;
    int16_t dialogFore = 0, dialogBack = 0;
    int16_t element = 0;  // lstColorElement.SelectedIndex
    std::array<int16_t, rt::AppearanceTable::kEntries> appearance{};
    int16_t wallpaper = 0;  // cboWallpaper.SelectedIndex
    int16_t threeDValue = 0, shadowValue = 0;

    // What the dialog shows.
    int16_t sampleFore = 0, sampleBack = 0;
    int16_t formFore = 0, formBack = 0;
    bool backFrameVisible = false;
    std::string foreFrameCaption, backFrameCaption;
    std::string focused;  // name, with "(k)" for an array member; "" for none
    bool focusedShown = true;
    SwatchStates foreSwatches{}, backSwatches{};
};

// Reads everything on the program's thread while it waits.
Observation observe(rt::HeadlessSession& s);

// The files of a directory, name to bytes.
using DirectoryContents = std::map<std::string, std::string>;
DirectoryContents readDirectory(const std::string& path);

}  // namespace monkey
