#include "shell/form_design.h"

#include "editor/swatch_grid.h"

namespace shell {

namespace {

using rt::ControlKind;
using Align = rt::Label::Align;

struct ControlRow {
    ControlKind kind;
    const char* name;
    const char* container;
    int top, left, height, width;
    const char* caption;
    int tabIndex;
    bool tabStop;
    Align align;
    bool border;
    bool isDefault;
};

// The controls in creation order; the swatch arrays are expanded below.
constexpr ControlRow kControls[] = {
    // kind                       name               container top left h  w   caption                 tab stop   align          border isDefault
    {ControlKind::Label,         "lblColorElement", "",        1,  2,   1, 20, "Screen &Element:",     0,  false, Align::Left,   false, false},
    {ControlKind::ListBox,       "lstColorElement", "",        2,  1,   8, 23, "",                     1,  true,  Align::Left,   false, false},
    {ControlKind::Label,         "lblSample",       "",        10, 1,   3, 23, "Sample",               2,  false, Align::Center, true,  false},
    {ControlKind::Frame,         "fraFC",           "",        1,  26,  6, 18, "&ForeColor",           3,  false, Align::Left,   false, false},
    {ControlKind::PictureBox,    "picFColor",       "fraFC",   0,  0,   2, 2,  "",                     4,  false, Align::Left,   false, false},
    {ControlKind::Frame,         "fraBC",           "",        7,  26,  6, 18, "&BackColor",           20, false, Align::Left,   false, false},
    {ControlKind::PictureBox,    "picBColor",       "fraBC",   0,  0,   2, 2,  "",                     21, false, Align::Left,   false, false},
    {ControlKind::CommandButton, "cmdOK",           "",        1,  46,  3, 11, "OK",                   41, true,  Align::Left,   false, true},
    {ControlKind::CommandButton, "cmdCancel",       "",        4,  46,  3, 11, "Cancel",               42, true,  Align::Left,   false, false},
    {ControlKind::CommandButton, "cmdDefault",      "",        7,  46,  3, 11, "&Default",             43, true,  Align::Left,   false, false},
    {ControlKind::Label,         "lblWallpaper",    "",        13, 26,  1, 11, "&Wallpaper:",          39, false, Align::Left,   false, false},
    {ControlKind::ComboBox,      "cboWallpaper",    "",        13, 37,  1, 18, "",                     40, true,  Align::Left,   false, false},
    {ControlKind::CheckBox,      "chkThreeD",       "",        13, 1,   1, 21, "&Three Dimensional",   37, true,  Align::Left,   false, false},
    {ControlKind::CheckBox,      "chkShadow",       "",        14, 1,   1, 17, "Window &Shadow",       38, true,  Align::Left,   false, false},
};

using editor::kSwatchCount;
using editor::kSwatchesPerRow;

// The colour a swatch's mark is drawn in: white on the dark swatches.
constexpr int16_t kSwatchForeColor[kSwatchCount] = {15, 15, 0, 0, 0, 0, 15, 0, 15, 0, 0, 0, 0, 0, 0, 0};

rt::ControlDesign fromRow(const ControlRow& r) {
    rt::ControlDesign d;
    d.kind = r.kind;
    d.name = r.name;
    d.container = r.container;
    d.top = r.top;
    d.left = r.left;
    d.height = r.height;
    d.width = r.width;
    d.caption = r.caption;
    d.tabIndex = r.tabIndex;
    d.tabStop = r.tabStop;
    d.align = r.align;
    d.border = r.border;
    d.isDefault = r.isDefault;
    return d;
}

// Element k of a swatch array stands at top 2*(k div 8), left 2*(k mod 8),
// has back colour k and takes tab positions from the row's onwards.
void addSwatchArray(std::vector<rt::ControlDesign>& out, const ControlRow& row) {
    for (int k = 0; k < kSwatchCount; ++k) {
        rt::ControlDesign d = fromRow(row);
        d.index = static_cast<int16_t>(k);
        d.top = 2 * (k / kSwatchesPerRow);
        d.left = 2 * (k % kSwatchesPerRow);
        d.backColor = static_cast<int16_t>(k);
        d.foreColor = kSwatchForeColor[k];
        d.tabIndex = row.tabIndex + k;
        out.push_back(d);
    }
}

rt::FormDesign build() {
    rt::FormDesign f;
    f.name = "frmHuebench";
    f.caption = "Huebench";
    f.top = 3;
    f.left = 10;
    f.height = 17;
    f.width = 60;
    f.backColor = 7;
    f.foreColor = 0;
    f.borderStyle = rt::BorderStyle::Fixed;
    f.controlBox = true;
    f.minButton = true;
    f.maxButton = false;
    f.keepsImage = true;
    for (const ControlRow& r : kControls) {
        if (r.kind == ControlKind::PictureBox) addSwatchArray(f.controls, r);
        else f.controls.push_back(fromRow(r));
    }
    return f;
}

}  // namespace

const rt::FormDesign& frmHuebenchDesign() {
    static const rt::FormDesign design = build();
    return design;
}

}  // namespace shell
