// The bare text screen a program prints on while its forms are hidden.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "rt/design.h"
#include "rt/error.h"
#include "rt/internal/runtime.h"
#include "support/null_device.h"
#include "support/error_of.h"

namespace {

using testing_support::errorOf;

constexpr rt::Cell kStartDesktop{176, rt::makeAttr(7, 0)};

class TextStatements : public ::testing::Test {
protected:
    testing_support::RuntimeFixture fx;
    rt::Runtime& runtime = fx.runtime;

    rt::Form& showForm(int top = 5, int left = 5, bool modal = false) {
        rt::FormDesign d;
        d.name = d.caption = "A";
        d.top = top;
        d.left = left;
        d.height = 6;
        d.width = 20;
        rt::Form& f = runtime.load(rt::createForm(d));
        f.modal = modal;
        f.setVisible(true);
        return f;
    }
    const rt::Cell& at(int r, int c) { return runtime.composedScreen().at(r, c); }
    std::pair<int, int> cursor() const { return {runtime.cursorRow(), runtime.cursorCol()}; }
};

TEST_F(TextStatements, HiddenFormsLeaveTheDesktopAndNothingRepaintsOverThePrints) {
    rt::Form& form = showForm();
    ASSERT_NE(at(5, 5), kStartDesktop);
    runtime.hideForms();
    EXPECT_TRUE(runtime.formsHidden());
    EXPECT_TRUE(form.visible()) << "hiding the forms is not the form's Visible";
    for (int r = 0; r < runtime.rows(); ++r)
        for (int c = 0; c < runtime.columns(); ++c) ASSERT_EQ(at(r, c), kStartDesktop) << r << "," << c;

    runtime.setCursor(6, 6);
    runtime.print("Hi", false);
    const rt::Cell printed{'H', rt::makeAttr(7, 0)};
    const std::function<void()> wouldRepaint[] = {
        [&] { runtime.appearance().write(rt::DesktopBack, 1); },
        [&] { runtime.appearance().write(rt::DesktopPattern, 177); },
        [&] { form.setBackColor(3); },
        [&] { runtime.dispatch(rt::RepaintEvent{}); },
        [&] { runtime.dispatch(rt::KeyEvent{rt::keyA + ('L' - 'A'), rt::shiftCtrl, 0}); },
        [&] { runtime.processEvents(); },
    };
    for (const auto& f : wouldRepaint) {
        f();
        ASSERT_EQ(at(5, 5), printed);
        ASSERT_EQ(at(0, 0), kStartDesktop);
    }
    runtime.present();
    EXPECT_EQ(fx.device.last.at(5, 5), printed) << "what the display is sent";

    runtime.showForms();
    EXPECT_FALSE(runtime.formsHidden());
    EXPECT_NE(at(5, 5), printed) << "the form is drawn again";
    EXPECT_EQ(at(0, 0), (rt::Cell{177, rt::makeAttr(7, 1)})) << "over the current desktop";
}

TEST_F(TextStatements, ShowingTheFormsWhileAModalFormIsUpIsRefused) {
    showForm();
    showForm(10, 30, true);
    runtime.hideForms();
    EXPECT_EQ(errorOf([&] { runtime.showForms(); }), rt::errNonModalWhileModal);
    EXPECT_TRUE(runtime.formsHidden());
}

TEST_F(TextStatements, TextColourKeepsAnOmittedPartAndRefusesBadColours) {
    runtime.hideForms();
    runtime.setTextColor(14, std::nullopt);
    runtime.print("a", false);
    runtime.setTextColor(std::nullopt, 9);
    runtime.print("b", false);
    EXPECT_EQ(errorOf([&] { runtime.setTextColor(16, 2); }), rt::errInvalidPropertyValue);
    EXPECT_EQ(errorOf([&] { runtime.setTextColor(2, -1); }), rt::errInvalidPropertyValue);
    runtime.print("c", false);
    EXPECT_EQ(at(0, 0).attr, rt::makeAttr(14, 0));
    EXPECT_EQ(at(0, 1).attr, rt::makeAttr(14, 9));
    EXPECT_EQ(at(0, 2).attr, rt::makeAttr(14, 9)) << "a refused colour changes neither part";
}

TEST_F(TextStatements, ClearScreenFillsInTheCurrentColoursAndHomesTheCursor) {
    runtime.hideForms();
    runtime.setTextColor(2, 4);
    runtime.setCursor(10, 10);
    runtime.clearScreen();
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    for (int r = 0; r < runtime.rows(); ++r)
        for (int c = 0; c < runtime.columns(); ++c)
            ASSERT_EQ(at(r, c), (rt::Cell{' ', rt::makeAttr(2, 4)})) << r << "," << c;
}

TEST_F(TextStatements, SetCursorKeepsAnOmittedPartAndRefusesCellsOffTheScreen) {
    runtime.setCursor(5, 10);
    EXPECT_EQ(cursor(), std::make_pair(4, 9));
    runtime.setCursor(std::nullopt, 3);
    EXPECT_EQ(cursor(), std::make_pair(4, 2));
    runtime.setCursor(7, std::nullopt);
    EXPECT_EQ(cursor(), std::make_pair(6, 2));
    for (const std::pair<int16_t, int16_t>& off : {std::pair<int16_t, int16_t>{0, 1}, {26, 1}, {1, 0}, {1, 81}, {-1, 1}}) {
        EXPECT_EQ(errorOf([&] { runtime.setCursor(off.first, off.second); }), rt::errIllegalFunctionCall)
            << off.first << "," << off.second;
        EXPECT_EQ(cursor(), std::make_pair(6, 2));
    }
}

TEST_F(TextStatements, PrintWritesAtTheCursorAndALineEndGoesToColumnOneOfTheNextRow) {
    runtime.hideForms();
    runtime.setTextColor(15, 1);
    runtime.setCursor(3, 5);
    runtime.print("abc", false);
    EXPECT_EQ(cursor(), std::make_pair(2, 7));
    runtime.print("de", true);
    EXPECT_EQ(cursor(), std::make_pair(3, 0));
    EXPECT_EQ(runtime.composedScreen().rowText(2).substr(4, 5), "abcde");
    EXPECT_EQ(at(2, 8), (rt::Cell{'e', rt::makeAttr(15, 1)}));
    EXPECT_EQ(at(2, 9), kStartDesktop);
}

// The full-width rows of a picture depend on this, on every row.
TEST_F(TextStatements, APrintEndingInTheLastColumnNeitherWrapsNorScrolls) {
    runtime.hideForms();
    for (int16_t row : {1, 12, 25}) {
        SCOPED_TRACE(row);
        runtime.clearScreen();
        runtime.setCursor(1, 1);
        runtime.print("top", false);
        runtime.setCursor(row, 1);
        runtime.print(std::string(80, 'x'), false);
        EXPECT_EQ(cursor(), std::make_pair(row - 1, 79));
        EXPECT_EQ(runtime.composedScreen().rowText(0).substr(0, 3), row == 1 ? "xxx" : "top") << "no scroll";
        if (row < 25) {
            EXPECT_EQ(at(row, 0).ch, ' ') << "no wrap";
            // A line end after it moves down one row, not two.
            runtime.setCursor(row, 61);
            runtime.print(std::string(20, 'y'), true);
            EXPECT_EQ(cursor(), std::make_pair(static_cast<int>(row), 0));
            // A character after it wraps to the next row.
            runtime.setCursor(row, 80);
            runtime.print("z", false);
            runtime.print("w", false);
            EXPECT_EQ(at(row, 0).ch, 'w');
        }
    }
}

TEST_F(TextStatements, ALineEndOnTheBottomRowScrollsTheScreenUp) {
    runtime.hideForms();
    runtime.setTextColor(7, 0);
    runtime.clearScreen();
    runtime.setCursor(2, 1);
    runtime.print("second", false);
    runtime.setTextColor(3, 5);
    runtime.setCursor(25, 1);
    runtime.print("bottom", true);
    EXPECT_EQ(runtime.composedScreen().rowText(0).substr(0, 6), "second");
    EXPECT_EQ(runtime.composedScreen().rowText(23).substr(0, 6), "bottom");
    EXPECT_EQ(at(24, 0), (rt::Cell{' ', rt::makeAttr(3, 5)})) << "the new row in the current colours";
    EXPECT_EQ(cursor(), std::make_pair(24, 0));
}

TEST_F(TextStatements, ProcessEventsCountsTheLoadedFormsAndShowsNothingYet) {
    runtime.clock = [t = std::chrono::steady_clock::now()] { return t; };  // however slow the machine
    showForm();
    rt::FormDesign hidden;
    hidden.name = "B";
    runtime.load(rt::createForm(hidden));
    const long before = fx.device.presents;
    EXPECT_EQ(runtime.processEvents(), 2);
    EXPECT_EQ(fx.device.presents, before) << "shown when the program waits, not here";
}

}  // namespace
