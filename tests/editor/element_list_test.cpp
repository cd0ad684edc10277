// Choosing an entry of the element list: the sample and the swatch marks
// show that element's colours; nothing is changed.
#include <gtest/gtest.h>

#include "program_driver.h"

namespace {

using namespace editor_tests;
using testing_support::controlRect;
using testing_support::startHuebench;
using testing_support::TempCwd;

// Every colour entry differs from its neighbours, so a wrong entry shows.
const std::vector<int16_t> kDistinct = {1, 2, 3, -1, 5, 6, 9, 176, 10, 11, 12, 13, 14, 4, 8, -1, 15, 0};
constexpr int16_t kDialogFore = 4, kDialogBack = 3;

struct ElementCase {
    int entry;
    const char* text;
    int16_t fore;
    int16_t back;  // -1: the element has no background colour
};

class ElementList : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ElementList, ShowsTheElementsColoursAndMarksThem) {
    const ElementCase& c = GetParam();
    TempCwd cwd;
    writeFile("Huebench.INI", settingsText(settings(kDistinct, 0, kDialogFore, kDialogBack)));
    auto s = startHuebench();
    selectElement(*s, 3);  // away first, so that coming back moves the marks
    selectElement(*s, c.entry);

    const int16_t sampleBack = c.back < 0 ? kDialogBack : c.back;
    const rt::Rect sample = controlRect(*s, "lblSample");
    EXPECT_EQ(s->cell(sample.top + 1, sample.left + 1).attr.byte(), sampleBack * 16 + c.fore) << c.text;
    EXPECT_TRUE(swatchMarked(*s, controlRect(*s, "picFColor", c.fore))) << c.text;
    EXPECT_EQ(shows(*s, "BackColor"), c.back >= 0) << c.text;
    if (c.back >= 0) {
        EXPECT_TRUE(swatchMarked(*s, controlRect(*s, "picBColor", c.back))) << c.text;
    }

    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) {
        EXPECT_EQ(m.lstColorElement.entry(c.entry), c.text);
        EXPECT_EQ(m.ForeSwatch, c.fore) << c.text;
        EXPECT_EQ(m.BackSwatch, c.back < 0 ? 0 : c.back) << c.text;
        EXPECT_EQ(m.fraBC.visible(), c.back >= 0) << c.text;
        for (int16_t k = 0; k < editor::kSwatchCount; ++k) {
            EXPECT_EQ(m.picFColor[static_cast<size_t>(k)]->tabStop(), k == m.ForeSwatch) << c.text << " " << k;
            EXPECT_EQ(m.picBColor[static_cast<size_t>(k)]->tabStop(), k == m.BackSwatch) << c.text << " " << k;
            const auto& image = m.picFColor[static_cast<size_t>(k)]->image();
            if (k != m.ForeSwatch && !image.empty()) {
                EXPECT_EQ(image.front().ch, ' ') << c.text << " " << k;
            }
        }
        EXPECT_EQ(m.SettingsChanged, 0) << "choosing changes nothing";
    });
    EXPECT_EQ(appearanceOf(*s), kDistinct);
}

INSTANTIATE_TEST_SUITE_P(Entries, ElementList,
                         ::testing::Values(ElementCase{0, "AccessKey", 1, -1},
                                           ElementCase{1, "Active Border", 3, 2},
                                           ElementCase{2, "Command Button", 5, -1},
                                           ElementCase{3, "Desktop", 9, 6},
                                           ElementCase{4, "Disabled Items", 10, -1},
                                           ElementCase{5, "Menus", 12, 11},
                                           ElementCase{6, "Menu Selected Items", 14, 13},
                                           ElementCase{7, "Scrollbars", 8, 4},
                                           ElementCase{8, "Title Bar", 0, 15},
                                           ElementCase{9, "Dialog Box", kDialogFore, kDialogBack}));

// With "Dialog Box" chosen the swatches recolour the dialog, not the screen.
TEST(ElementListDialogBox, SwatchesRecolourTheDialogOnly) {
    TempCwd cwd;
    auto s = startHuebench();
    selectElement(*s, 9);
    clickControl(*s, "picBColor", 1);
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) {
        EXPECT_EQ(m.DialogBackColor, 1);
        for (const rt::Control* c : std::initializer_list<const rt::Control*>{
                 &m.cmdOK, &m.cmdCancel, &m.cmdDefault, &m.lstColorElement, &m.chkThreeD, &m.chkShadow,
                 &m.lblWallpaper, &m.fraBC, &m.fraFC, &m.lblColorElement})
            EXPECT_EQ(c->backColor(), 1) << c->name();
        EXPECT_EQ(m.frmHuebench.backColor(), 1);
        EXPECT_EQ(m.lblSample.backColor(), 1);
        EXPECT_EQ(m.cboWallpaper.backColor(), 7) << "the wallpaper box keeps its colours";
        EXPECT_EQ(m.picBColor[2]->backColor(), 2) << "so do the swatches";
    });
    // An arrow key in the text colours works as a click does.
    const int16_t before = settingsChanged(*s);
    s->alt('F');
    s->key(rt::keyRight);  // 0 -> 1, blue on blue, then on to green
    s->key(rt::keyRight);
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) {
        EXPECT_EQ(m.DialogForeColor, 2);
        EXPECT_EQ(m.frmHuebench.foreColor(), 2);
        EXPECT_EQ(m.lstColorElement.foreColor(), 2);
        EXPECT_EQ(m.lblSample.foreColor(), 2);
        EXPECT_EQ(m.lblSample.backColor(), 1);
    });
    EXPECT_EQ(before, -1);
    EXPECT_EQ(appearanceOf(*s), kStartAppearance) << "no screen setting changes";
    const rt::Rect list = controlRect(*s, "lstColorElement");
    EXPECT_EQ(s->cell(list.top + 2, list.left + 1).attr.byte(), 0x12);
}

TEST(ElementListRoundTrip, APickedColourIsShownWhenTheEntryIsChosenAgain) {
    TempCwd cwd;
    auto s = startHuebench();
    selectElement(*s, 8);  // Title Bar
    clickControl(*s, "picFColor", 4);
    selectElement(*s, 0);
    selectElement(*s, 8);
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) {
        EXPECT_EQ(m.ForeSwatch, 4);
        EXPECT_EQ(m.lblSample.foreColor(), 4);
        EXPECT_EQ(m.BackSwatch, 0);
    });
    EXPECT_TRUE(swatchMarked(*s, controlRect(*s, "picFColor", 4)));
    EXPECT_EQ(appearanceOf(*s)[rt::TitleBarFore], 4);
}

}  // namespace
