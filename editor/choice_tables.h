// The entries of the dialog's two lists and what each one stands for.
#pragma once

#include <cstdint>

namespace editor {

// ElementIndex of the entry whose colours are the dialog's own.
inline constexpr int16_t kDialogBoxElement = 18;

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
    {"Default", 176, 0},
    {"Shading 1", 177, 0},
    {"Shading 2", 178, 0},
    {"Faces", 2, 0},
    {"Dots", 254, 0},
    {"Logo", 0, 1},
    {"Bricks", 0, 2},
    {"Window", 0, 3},
};
inline constexpr int kWallpaperCount = static_cast<int>(sizeof kWallpapers / sizeof kWallpapers[0]);

// Choices after this one are applied again after every colour click, so
// that a picture is drawn anew in the colours just chosen.
inline constexpr int16_t kLastPlainShading = 2;

}  // namespace editor
