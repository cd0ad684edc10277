// The pictures as the real program draws them, chosen in its wallpaper box.
#include <gtest/gtest.h>

#include "rt/input.h"
#include "rt/internal/runtime.h"
#include "support/program_session.h"

namespace {

using testing_support::controlRect;
using testing_support::startHuebench;
using testing_support::TempCwd;

TEST(ProgramWallpaper, BricksFillTheDesktopAroundTheDialogUntilAPatternIsChosen) {
    TempCwd cwd;
    auto s = startHuebench(43);
    s->alt('W');
    s->key(rt::keyHome);
    for (int i = 0; i < 6; ++i) s->key(rt::keyDown);
    const rt::Rect box = controlRect(*s, "cboWallpaper");
    ASSERT_NE(s->rowText(box.top).find("Bricks"), std::string::npos);

    rt::Rect dialog{};
    int16_t pattern = -1;
    s->call([&](rt::Runtime& runtime) {
        dialog = runtime.activeForm()->rect();
        pattern = runtime.appearance().read(rt::DesktopPattern);
    });
    EXPECT_EQ(pattern, 0);
    ASSERT_GT(dialog.top, 0) << "row 1 is desktop";
    // Odd rows carry joints at columns 3, 11, ...; row 43 is an odd row too.
    for (int row : {0, 42}) {
        EXPECT_EQ(s->cell(row, 2), (rt::Cell{0xC1, rt::Attr::ofByte(0x07)})) << "row " << row + 1;
        EXPECT_EQ(s->cell(row, 6), (rt::Cell{0xC2, rt::Attr::ofByte(0x07)})) << "row " << row + 1;
    }
    EXPECT_EQ(s->cell(1, 2).ch, 0xC2) << "even rows the other way round";
    EXPECT_NE(s->cell(dialog.top, dialog.left + 1).ch, 0xC4) << "the dialog is drawn over the bricks";

    s->key(rt::keyHome);
    EXPECT_EQ(s->cell(0, 2), (rt::Cell{176, rt::Attr::ofByte(0x07)})) << "a pattern replaces the picture";
}

}  // namespace
