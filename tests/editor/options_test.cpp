// The wallpaper box and the two check boxes: each choice shows at once and
// counts as an edit.
#include <gtest/gtest.h>

#include "program_driver.h"

namespace {

using namespace editor_tests;
using testing_support::controlRect;
using testing_support::startHuebench;
using testing_support::TempCwd;

TEST(Wallpaper, PatternsAreTheDesktopCharacter) {
    TempCwd cwd;
    auto s = startHuebench();
    selectWallpaper(*s, 4);
    EXPECT_EQ(appearanceOf(*s)[rt::DesktopPattern], 254);
    EXPECT_EQ(s->cell(kDesktopRow, kDesktopCol), (rt::Cell{254, rt::Attr::ofByte(0x07)}));
    EXPECT_EQ(settingsChanged(*s), -1);
    s->key(rt::keyHome);
    EXPECT_EQ(appearanceOf(*s)[rt::DesktopPattern], 176);
    EXPECT_EQ(s->cell(kDesktopRow, kDesktopCol), (rt::Cell{176, rt::Attr::ofByte(0x07)}));
}

// Chosen with the mouse from the open list.
TEST(Wallpaper, PictureBecomesTheDesktop) {
    TempCwd cwd;
    auto s = startHuebench();
    const rt::Rect box = controlRect(*s, "cboWallpaper");
    s->click(box.top, box.right() - 1);
    auto entryAt = [&](int r) {
        std::string text;
        for (int c = box.left + 1; c < box.left + 7; ++c) text += static_cast<char>(s->cell(r, c).ch);
        return text;
    };
    int row = -1;
    for (int r = 0; r < s->rows() && row < 0; ++r)
        if (r != box.top && entryAt(r) == "Window") row = r;
    ASSERT_GE(row, 0) << "the list is open";
    s->click(row, box.left + 2);
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) { EXPECT_EQ(m.cboWallpaper.selectedIndex(), 7); });
    EXPECT_EQ(appearanceOf(*s)[rt::DesktopPattern], 0) << "the drawn screen is the desktop";
    EXPECT_EQ(focusedName(*s), "cboWallpaper");
    EXPECT_EQ(s->cell(3, 19), (rt::Cell{0xDA, rt::Attr::ofByte(0x0E)})) << "the picture's first corner";
    EXPECT_EQ(settingsChanged(*s), -1);
}

struct OptionCase {
    const char* box;
    char accessKey;
    rt::AppearanceEntry entry;
};

class CheckBoxes : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CheckBoxes, WriteTheNegatedValueAndTheScreenFollows) {
    const OptionCase& c = GetParam();
    TempCwd cwd;
    auto s = startHuebench();
    const rt::Rect ok = controlRect(*s, "cmdOK");
    rt::Rect form;
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) { form = m.frmHuebench.rect(); });
    auto look = [&] {
        return c.entry == rt::ThreeD ? s->cell(ok.top, ok.left).attr : s->cell(form.top + 1, form.right()).attr;
    };
    const rt::Attr on = rt::Attr::ofByte(c.entry == rt::ThreeD ? 0x7F : 0x08);
    const rt::Attr off = rt::Attr::ofByte(c.entry == rt::ThreeD ? 0x70 : 0x07);
    ASSERT_EQ(look(), on);

    s->alt(c.accessKey);
    EXPECT_EQ(appearanceOf(*s)[c.entry], 0) << c.box;
    EXPECT_EQ(look(), off) << c.box;
    EXPECT_EQ(settingsChanged(*s), -1);

    s->key(rt::keySpace, 0, ' ');
    EXPECT_EQ(appearanceOf(*s)[c.entry], -1) << c.box;
    EXPECT_EQ(look(), on) << c.box;
}

INSTANTIATE_TEST_SUITE_P(Boxes, CheckBoxes,
                         ::testing::Values(OptionCase{"chkThreeD", 'T', rt::ThreeD},
                                           OptionCase{"chkShadow", 'S', rt::WindowShadow}));

}  // namespace
