// A drawn picture becomes the desktop: the forms come back over it, and it
// stays until the desktop pattern is written again.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "picture_fixture.h"
#include "rt/error.h"
#include "rt/internal/runtime.h"

namespace {

using namespace wallpaper_test;

bool coveredByForm(const rt::Form& f, int row, int col) {
    const rt::Rect r = f.rect();
    // The frame and the shadow two columns right and one row below.
    return row >= r.top && row <= r.bottom() && col >= r.left && col < r.right() + 2;
}

class PictureDesktop : public ::testing::TestWithParam<int> {};

TEST_P(PictureDesktop, FormsAreShownAgainOverThePicture) {
    PictureFixture pf(GetParam());
    pf.runtime().clock = [t = std::chrono::steady_clock::now()] { return t; };  // however slow the machine
    int16_t picture = Bricks;
    wallpaper::DrawWallpaper(picture);
    EXPECT_EQ(picture, Bricks) << "the argument is not modified";

    EXPECT_FALSE(pf.runtime().formsHidden());
    EXPECT_TRUE(pf.form.visible());
    ASSERT_TRUE(pf.appearance().snapshot().has_value());
    EXPECT_EQ(pf.appearance().read(rt::DesktopPattern), 0);
    const rt::TextScreen image = *pf.appearance().snapshot();
    const rt::TextScreen& s = pf.runtime().composedScreen();
    for (int r = 0; r < s.height(); ++r)
        for (int c = 0; c < s.width(); ++c)
            if (!coveredByForm(pf.form, r, c)) {
                ASSERT_EQ(s.at(r, c), image.at(r, c)) << r << "," << c;
            }
    const rt::Rect inside = pf.form.interiorRect();
    EXPECT_EQ(s.at(inside.top, inside.left), (rt::Cell{' ', rt::makeAttr(0, 7)})) << "the form's own face";
    EXPECT_EQ(s.at(pf.form.top(), pf.form.left()).attr, rt::makeAttr(15, 0)) << "the active title bar";
    EXPECT_EQ(pf.fx.device.presents, 0) << "shown once the program waits, not while it draws";
    EXPECT_EQ(pf.desktop(), image);
}

INSTANTIATE_TEST_SUITE_P(Heights, PictureDesktop, ::testing::Values(25, 43, 50),
                         [](const auto& p) { return std::to_string(p.param) + "Rows"; });

TEST(PictureDesktop, TheFormsLeaveTheScreenWhileThePictureIsPrinted) {
    struct Recorder : rt::Display, rt::InputSource {
        void present(const rt::TextScreen& frame, const rt::CursorState&) override { frames.push_back(frame); }
        int availableRows() const override { return 25; }
        int availableColumns() const override { return 80; }
        std::optional<rt::InputEvent> waitEvent() override { return std::nullopt; }
        std::vector<rt::TextScreen> frames;
    } device;
    rt::Runtime runtime(device, device, 25);
    // A slow machine: every step takes long enough to be shown.
    auto now = std::chrono::steady_clock::now();
    runtime.clock = [&now] { return now += std::chrono::milliseconds(200); };
    rt::Form& form = runtime.load(rt::createForm(smallForm()));
    form.setVisible(true);
    int16_t picture = Window;
    wallpaper::DrawWallpaper(picture);

    ASSERT_EQ(device.frames.size(), 2u) << "once after hiding, once after showing";
    const rt::TextScreen& hidden = device.frames.front();
    for (const rt::Cell& c : hidden.cells())
        ASSERT_EQ(c, (rt::Cell{176, rt::makeAttr(7, 0)})) << "only the desktop while hidden";
    EXPECT_EQ(device.frames.back(), runtime.composedScreen());
    EXPECT_NE(device.frames.back().at(form.top(), form.left()), runtime.appearance().snapshot()->at(form.top(), form.left()));
}

TEST(PictureDesktop, ThePictureStaysUntilThePatternIsWrittenAgain) {
    PictureFixture pf(25);
    pf.draw(Logo);
    const rt::TextScreen picture = *pf.appearance().snapshot();

    pf.appearance().write(rt::DesktopFore, 14);
    pf.appearance().write(rt::DesktopBack, 1);
    pf.appearance().write(rt::TitleBarBack, 4);
    pf.appearance().write(rt::WindowShadow, 0);
    pf.runtime().dispatch(rt::RepaintEvent{});
    pf.form.setLeft(50);  // uncovers where it stood
    const rt::TextScreen& s = pf.runtime().composedScreen();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 50; ++c) ASSERT_EQ(s.at(r, c), picture.at(r, c)) << r << "," << c;
    EXPECT_EQ(pf.desktop(), picture);

    pf.appearance().write(rt::DesktopPattern, 177);
    EXPECT_EQ(pf.runtime().composedScreen().at(0, 0), (rt::Cell{177, rt::makeAttr(14, 1)}));
    EXPECT_FALSE(pf.appearance().snapshot().has_value());
}

// Showing the forms fails while a modal form is up; nothing in the drawing
// traps it, so the runtime's report ends the program.
TEST(PictureDesktop, AFailureToShowTheFormsGoesToTheRuntimeReport) {
    testing_support::RuntimeFixture fx;
    fx.runtime.reportsOnScreen = false;
    const int code = fx.runtime.runProgram([&fx] {
        auto form = rt::createForm(smallForm());
        form->onLoad = [&fx] {
            rt::FormDesign d = smallForm();
            d.name = "Box";
            rt::Form& box = fx.runtime.load(rt::createForm(d));
            box.modal = true;
            box.setVisible(true);
            int16_t picture = Logo;
            wallpaper::DrawWallpaper(picture);
        };
        return form;
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(fx.runtime.errorLine(), "Run-time error 401: Can't show non-modal form when modal form is displayed");
    EXPECT_FALSE(fx.runtime.formsHidden());
}

}  // namespace
