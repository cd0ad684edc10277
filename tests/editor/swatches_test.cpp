// The colour swatches: clicks and arrow keys choose a colour, write it at
// once and move the mark; the frame shows a star while it holds the focus.
#include <gtest/gtest.h>

#include "program_driver.h"

namespace {

using namespace editor_tests;
using testing_support::controlRect;
using testing_support::startHuebench;
using testing_support::TempCwd;

constexpr int kDesktop = 3;

struct RingCase {
    bool back;  // the background array, else the text colours
    int16_t start;
    std::vector<int16_t> keys;
    int16_t expected;
};

std::string describe(const RingCase& c) {
    std::string out = std::string(c.back ? "back " : "fore ") + std::to_string(c.start);
    for (int16_t k : c.keys) out += " key " + std::to_string(k);
    return out;
}

class SwatchRing : public ::testing::TestWithParam<RingCase> {};

TEST_P(SwatchRing, ArrowKeysMoveTheMarkAndTheDesktopFollows) {
    const RingCase& c = GetParam();
    const char* array = c.back ? "picBColor" : "picFColor";
    TempCwd cwd;
    auto s = startHuebench();
    selectElement(*s, kDesktop);
    clickControl(*s, array, c.start);
    for (int16_t k : c.keys) s->key(k);

    const rt::AppearanceEntry entry = c.back ? rt::DesktopBack : rt::DesktopFore;
    EXPECT_EQ(appearanceOf(*s)[entry], c.expected) << describe(c);
    const rt::Attr attr = s->cell(kDesktopRow, kDesktopCol).attr;
    EXPECT_EQ(c.back ? attr.back().index() : attr.fore().index(), c.expected) << describe(c);
    EXPECT_TRUE(swatchMarked(*s, controlRect(*s, array, c.expected))) << describe(c);
    if (c.expected != c.start) {
        EXPECT_FALSE(swatchMarked(*s, controlRect(*s, array, c.start))) << describe(c);
    }
    EXPECT_EQ(focusedName(*s), std::string(array) + "(" + std::to_string(c.expected) + ")") << describe(c);
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) {
        EXPECT_EQ(c.back ? m.BackSwatch : m.ForeSwatch, c.expected) << describe(c);
        EXPECT_EQ(c.back ? m.lblSample.backColor() : m.lblSample.foreColor(), c.expected) << describe(c);
        EXPECT_TRUE((c.back ? m.picBColor : m.picFColor)[static_cast<size_t>(c.expected)]->tabStop());
        EXPECT_EQ(m.SettingsChanged, -1);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SwatchRing,
    ::testing::Values(RingCase{false, 15, {rt::keyRight}, 0}, RingCase{false, 0, {rt::keyLeft}, 15},
                      RingCase{false, 7, {rt::keyRight}, 8}, RingCase{false, 8, {rt::keyLeft}, 7},
                      RingCase{false, 3, {rt::keyDown}, 11}, RingCase{false, 3, {rt::keyDown, rt::keyDown}, 3},
                      RingCase{false, 3, {rt::keyUp}, 11}, RingCase{false, 12, {rt::keyUp}, 4},
                      RingCase{true, 15, {rt::keyRight}, 0}, RingCase{true, 0, {rt::keyLeft}, 15},
                      RingCase{true, 12, {rt::keyUp}, 4}, RingCase{true, 5, {rt::keyDown}, 13}));

// Focused by the frame's access key, so that nothing has been chosen yet.
TEST(Swatches, OnlyArrowKeysChooseWhateverShiftKeysAreHeld) {
    TempCwd cwd;
    auto s = startHuebench();
    selectElement(*s, kDesktop);
    s->alt('F');
    ASSERT_EQ(focusedName(*s), "picFColor(7)");
    for (int16_t k : std::initializer_list<int16_t>{rt::keyHome, rt::keyEnd, rt::keyPageDown, rt::keyDelete,
                                                    rt::keySpace, rt::keyA + 1, rt::keyF1 + 1})
        s->key(k, 0, k == rt::keySpace ? ' ' : 0);
    EXPECT_EQ(appearanceOf(*s), kStartAppearance);
    EXPECT_EQ(settingsChanged(*s), 0) << "no key but an arrow is an edit";
    EXPECT_EQ(focusedName(*s), "picFColor(7)");

    int16_t expected = 7;
    for (int16_t shift : std::initializer_list<int16_t>{rt::shiftShift, rt::shiftCtrl, rt::shiftShift | rt::shiftCtrl}) {
        s->key(rt::keyRight, shift);
        ++expected;
        EXPECT_EQ(appearanceOf(*s)[rt::DesktopFore], expected) << "shift " << shift;
    }
}

TEST(Swatches, TabFromTheListReachesTheMarkedSwatchAndTheStarFollowsTheFocus) {
    TempCwd cwd;
    auto s = startHuebench();
    const rt::Rect frame = controlRect(*s, "fraFC");
    auto caption = [&] { return s->rowText(frame.top); };
    EXPECT_EQ(focusedName(*s), "lstColorElement");
    EXPECT_EQ(s->rowText(frame.top).find("* ForeColor"), std::string::npos);

    s->key(rt::keyTab);
    EXPECT_EQ(focusedName(*s), "picFColor(15)") << "AccessKey's colour is 15";
    EXPECT_NE(caption().find("* ForeColor"), std::string::npos);
    s->key(rt::keyLeft);
    EXPECT_EQ(focusedName(*s), "picFColor(14)");
    EXPECT_NE(caption().find("* ForeColor"), std::string::npos) << "the star stays within the array";

    s->key(rt::keyTab);
    EXPECT_EQ(focusedName(*s), "chkThreeD") << "the background frame is hidden for AccessKey";
    EXPECT_EQ(caption().find("* ForeColor"), std::string::npos);
    EXPECT_NE(caption().find("ForeColor"), std::string::npos);
}

TEST(Swatches, BackColorFrameStarToo) {
    TempCwd cwd;
    auto s = startHuebench();
    selectElement(*s, kDesktop);
    s->alt('B');
    EXPECT_EQ(focusedName(*s), "picBColor(0)");
    EXPECT_TRUE(shows(*s, "* BackColor"));
    s->alt('E');
    EXPECT_FALSE(shows(*s, "* BackColor"));
}

TEST(Swatches, ClickingTheMarkedSwatchAgainIsAnEditThatRedrawsNothing) {
    TempCwd cwd;
    auto s = startHuebench();
    selectElement(*s, kDesktop);
    long redraws = 0;
    s->call([&](rt::Runtime& rt) { redraws = rt.appearance().redrawCount(); });
    clickControl(*s, "picFColor", 7);
    s->call([&](rt::Runtime& rt) { EXPECT_EQ(rt.appearance().redrawCount(), redraws); });
    EXPECT_TRUE(swatchMarked(*s, controlRect(*s, "picFColor", 7)));
    EXPECT_EQ(settingsChanged(*s), -1);
}

// Bricks are drawn in the desktop colours; a click draws them anew and
// hands the focus to the wallpaper box, an arrow key leaves the picture be.
TEST(Swatches, BricksAreDrawnAgainAfterAClickButNotAfterAnArrowKey) {
    TempCwd cwd;
    auto s = startHuebench();
    selectWallpaper(*s, 6);
    selectElement(*s, kDesktop);
    const rt::Cell joint = s->cell(0, 2);  // the first joint of the top course
    ASSERT_EQ(joint.ch, 0xC1);
    ASSERT_EQ(joint.attr.byte(), 0x07);

    clickControl(*s, "picFColor", 14);
    EXPECT_EQ(s->cell(0, 2), (rt::Cell{0xC1, rt::Attr::ofByte(0x0E)}));
    EXPECT_EQ(focusedName(*s), "cboWallpaper");

    s->alt('F');
    s->key(rt::keyRight);
    EXPECT_EQ(appearanceOf(*s)[rt::DesktopFore], 15);
    EXPECT_EQ(s->cell(0, 2), (rt::Cell{0xC1, rt::Attr::ofByte(0x0E)})) << "the picture stays as drawn";
    EXPECT_EQ(focusedName(*s), "picFColor(15)");
}

}  // namespace
