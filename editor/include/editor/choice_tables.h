// The entries of the dialog's two lists and what each one stands for.
#pragma once

#include <cstdint>

#include "rt/appearance.h"
#include "rt/cp437.h"

namespace editor {

// ElementIndex of the entry whose colours are the dialog's own: the first
// index past the appearance table.
inline constexpr int16_t kDialogBoxElement = rt::AppearanceTable::kEntries;

struct ElementEntry {
    const char* text;
    // The appearance entry of the element's text colour; its background, if
    // it has one, is the entry just below.
    int16_t elementIndex;
    bool hasBackColor;
};

inline constexpr ElementEntry kElements[] = {
    {"AccessKey", 0, false},
    {"Active Border", 2, true},
    {"Command Button", 4, false},
    {"Desktop", 6, true},
    {"Disabled Items", 8, false},
    {"Menus", 10, true},
    {"Menu Selected Items", 12, true},
    {"Scrollbars", 14, true},
    {"Title Bar", 17, true},
    {"Dialog Box", kDialogBoxElement, true},
};
inline constexpr int kElementCount = static_cast<int>(sizeof kElements / sizeof kElements[0]);

struct WallpaperEntry {
    const char* text;
    int16_t pattern;  // the desktop character, or 0 for a picture
    int16_t picture;  // the picture DrawWallpaper draws, or 0 for a pattern
};

inline constexpr WallpaperEntry kWallpapers[] = {
    {"Default", rt::cp437::kLightShade, 0},
    {"Shading 1", rt::cp437::kMediumShade, 0},
    {"Shading 2", rt::cp437::kDarkShade, 0},
    {"Faces", rt::cp437::kFace, 0},
    {"Dots", rt::cp437::kSmallSquare, 0},
    {"Logo", 0, 1},
    {"Bricks", 0, 2},
    {"Window", 0, 3},
};
inline constexpr int kWallpaperCount = static_cast<int>(sizeof kWallpapers / sizeof kWallpapers[0]);

// Choices after this one are applied again after every colour click, so
// that a picture is drawn anew in the colours just chosen.
inline constexpr int16_t kLastPlainShading = 2;

}  // namespace editor
