// The two swatch arrays: a click or an arrow key chooses a colour for the
// selected element, writes it at once, and moves the mark.
#include <string_view>

#include "editor/choice_tables.h"
#include "editor/huebench.h"
#include "rt/cp437.h"
#include "rt/error.h"
#include "rt/input.h"
#include "rt/program.h"

namespace editor {

namespace {
// The corners of a 2 x 2 swatch.
constexpr std::string_view kMarkTop = rt::cp437::kText<rt::cp437::kTopLeft, rt::cp437::kTopRight>;
constexpr std::string_view kMarkBottom = rt::cp437::kText<rt::cp437::kBottomLeft, rt::cp437::kBottomRight>;
}  // namespace

rt::PictureBox& Huebench::swatch(Layer layer, int16_t number) {
    if (number < 0 || number >= kSwatchCount) rt::raiseError(rt::errSubscriptOutOfRange);
    auto& array = layer == Layer::Fore ? picFColor : picBColor;
    return *array[static_cast<size_t>(number)];
}

int16_t& Huebench::markedSwatch(Layer layer) { return layer == Layer::Fore ? ForeSwatch : BackSwatch; }

void Huebench::clearSwatch(rt::PictureBox& swatch) {
    swatch.ClearPicture();
    swatch.setTabStop(false);
}

void Huebench::markSwatch(rt::PictureBox& swatch) {
    swatch.PrintLine(kMarkTop);
    swatch.PrintLine(kMarkBottom);
    swatch.setTabStop(true);
}

void Huebench::storeColour(Layer layer, int16_t colour) {
    const int16_t element = selectedElement();
    if (element == kDialogBoxElement) {
        if (layer == Layer::Fore) {
            DialogForeColor = colour;
            ApplyDialogColors();
            lblSample.setBackColor(DialogBackColor);
        } else {
            DialogBackColor = colour;
            ApplyDialogColors();
        }
        return;
    }
    rt::ScreenAppearance().write(layer == Layer::Fore ? element : static_cast<int16_t>(element - 1), colour);
}

void Huebench::redrawWallpaperAfterClick() {
    if (cboWallpaper.selectedIndex() > kLastPlainShading) cboWallpaper_Click();
}

void Huebench::picFColor_Click(int16_t& Index) {
    lblSample.setForeColor(Index);
    storeColour(Layer::Fore, Index);
    clearSwatch(swatch(Layer::Fore, ForeSwatch));
    markSwatch(swatch(Layer::Fore, Index));
    ForeSwatch = Index;
    redrawWallpaperAfterClick();
    SettingsChanged = -1;
}

void Huebench::picBColor_Click(int16_t& Index) {
    storeColour(Layer::Back, Index);
    lblSample.setBackColor(Index);
    clearSwatch(swatch(Layer::Back, BackSwatch));
    markSwatch(swatch(Layer::Back, Index));
    BackSwatch = Index;
    ApplyDialogColors();
    SettingsChanged = -1;
    redrawWallpaperAfterClick();
}

// Right and left run through all sixteen as one ring; up and down switch
// rows in the same column.
void Huebench::moveMarkByKey(Layer layer, int16_t keyCode) {
    if (keyCode != rt::keyLeft && keyCode != rt::keyUp && keyCode != rt::keyRight && keyCode != rt::keyDown)
        return;
    int16_t& s = markedSwatch(layer);
    clearSwatch(swatch(layer, s));
    switch (keyCode) {
    case rt::keyRight: s = static_cast<int16_t>((s + 1) % kSwatchCount); break;
    case rt::keyLeft: s = static_cast<int16_t>((s + kSwatchCount - 1) % kSwatchCount); break;
    case rt::keyDown:
    case rt::keyUp:
        s = static_cast<int16_t>(s < kSwatchesPerRow ? s + kSwatchesPerRow : s - kSwatchesPerRow);
        break;
    default: break;
    }
    storeColour(layer, s);
    if (layer == Layer::Fore) lblSample.setForeColor(s);
    else lblSample.setBackColor(s);
    rt::PictureBox& now = swatch(layer, s);
    markSwatch(now);
    now.SetFocus();
    SettingsChanged = -1;
}

void Huebench::picFColor_KeyDown(int16_t&, int16_t& KeyCode, int16_t&) { moveMarkByKey(Layer::Fore, KeyCode); }
void Huebench::picBColor_KeyDown(int16_t&, int16_t& KeyCode, int16_t&) { moveMarkByKey(Layer::Back, KeyCode); }

// The star shows which array holds the focus; moving between swatches of
// one array takes it away and puts it back at once.
void Huebench::picFColor_FocusIn(int16_t&) { fraFC.setCaption("* &ForeColor"); }
void Huebench::picFColor_FocusOut(int16_t&) { fraFC.setCaption("&ForeColor"); }
void Huebench::picBColor_FocusIn(int16_t&) { fraBC.setCaption("* &BackColor"); }
void Huebench::picBColor_FocusOut(int16_t&) { fraBC.setCaption("&BackColor"); }

}  // namespace editor
