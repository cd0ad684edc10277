// What each picture puts in every cell, on the screen heights the runtime
// offers and one it does not.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "picture_fixture.h"
#include "rt/internal/runtime.h"
#include "wallpaper/templates.h"

namespace {

using namespace wallpaper_test;

std::string times(int n, const char* piece) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

struct Span {
    int first, last;
    bool has(int v) const { return v >= first && v <= last; }
};

struct LogoCase {
    int rows;
    Span panel;
    int topBorder, bottomBorder;
    Span upperPanes, lowerPanes;
    std::array<int, 3> textRows;
    friend void PrintTo(const LogoCase& c, std::ostream* os) { *os << c.rows << " rows"; }
};

class LogoPicture : public ::testing::TestWithParam<LogoCase> {};

TEST_P(LogoPicture, PanelBordersPanesAndTextSitOnTheirRows) {
    const LogoCase& c = GetParam();
    PictureFixture pf(c.rows);
    pf.draw(Logo);
    const rt::TextScreen& s = pf.desktop();

    constexpr Span kPanelColumns{20, 57}, kLeftOpening{31, 37}, kRightOpening{40, 46};
    for (int r = 1; r <= c.rows; ++r)
        for (int col = 1; col <= 80; ++col) {
            const rt::Cell& cl = cell(s, r, col);
            if (!c.panel.has(r) || !kPanelColumns.has(col)) {
                ASSERT_EQ(cl, kBlack) << "row " << r << " col " << col;
                continue;
            }
            ASSERT_EQ(cl.attr.back().index(), 7) << "row " << r << " col " << col;
            int paneFore = -1;
            if (c.upperPanes.has(r)) paneFore = kLeftOpening.has(col) ? 4 : kRightOpening.has(col) ? 2 : -1;
            if (c.lowerPanes.has(r)) paneFore = kLeftOpening.has(col) ? 1 : kRightOpening.has(col) ? 14 : -1;
            if (paneFore >= 0)
                ASSERT_EQ(cl, (rt::Cell{0xDB, rt::makeAttr(rt::Colour::checked(paneFore), 7)})) << "row " << r << " col " << col;
            else
                ASSERT_EQ(cl.attr.fore().index(), 0) << "row " << r << " col " << col;
        }

    EXPECT_EQ(text(s, c.topBorder, 20, 38), " \xDA" + times(34, "\xC4") + "\xBF ");
    EXPECT_EQ(text(s, c.bottomBorder, 20, 38), " \xC0" + times(34, "\xC4") + "\xD9 ");
    EXPECT_EQ(text(s, c.textRows[0], 20, 38), " \xB3      Glimmerforms for MS-DOS     \xB3 ");
    EXPECT_EQ(text(s, c.textRows[1], 20, 38), " \xB3        T e s s a r i n e         \xB3 ");
    EXPECT_EQ(text(s, c.textRows[2], 20, 38), " \xB3          G l o w b o x           \xB3 ");
    if (c.panel.first != c.topBorder) {  // the tall panel has a blank grey row at each end
        EXPECT_EQ(text(s, c.panel.first, 20, 38), std::string(38, ' '));
        EXPECT_EQ(text(s, c.panel.last, 20, 38), std::string(38, ' '));
    }
    // Each pane fills an opening of the glyph exactly: blocks on either side.
    for (int r : {c.upperPanes.first, c.lowerPanes.last}) {
        EXPECT_EQ(text(s, r, 29, 2), "\xDB\xDB") << "row " << r;
        EXPECT_EQ(text(s, r, 38, 2), "\xDB\xDB") << "row " << r;
        EXPECT_EQ(text(s, r, 47, 2), "\xDB\xDB") << "row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, LogoPicture,
                         ::testing::Values(LogoCase{25, {2, 22}, 2, 22, {5, 9}, {11, 15}, {18, 19, 20}},
                                           LogoCase{43, {2, 42}, 3, 41, {9, 16}, {19, 26}, {31, 33, 35}},
                                           LogoCase{50, {4, 44}, 5, 43, {11, 18}, {21, 28}, {33, 35, 37}},
                                           LogoCase{60, {4, 44}, 5, 43, {11, 18}, {21, 28}, {33, 35, 37}}),
                         [](const auto& p) { return std::to_string(p.param.rows) + "Rows"; });

struct BricksCase {
    int rows;
    int16_t fore, back;
    friend void PrintTo(const BricksCase& c, std::ostream* os) {
        *os << c.rows << " rows, desktop " << c.fore << " on " << c.back;
    }
};

class BricksPicture : public ::testing::TestWithParam<BricksCase> {};

// Odd rows: joints at 3, 11, ..., 75 and stubs at 7, 15, ..., 79; even rows
// the other way round; lines everywhere else, all in the desktop colours.
TEST_P(BricksPicture, CoursesAlternateEveryRowInTheDesktopColours) {
    const BricksCase& c = GetParam();
    PictureFixture pf(c.rows);
    pf.appearance().write(rt::DesktopFore, c.fore);
    pf.appearance().write(rt::DesktopBack, c.back);
    pf.draw(Bricks);
    const rt::TextScreen& s = pf.desktop();
    constexpr uint8_t kUp = 0xC1, kDown = 0xC2, kLine = 0xC4;
    for (int r = 1; r <= c.rows; ++r)
        for (int col = 1; col <= 80; ++col) {
            const bool odd = r % 2 == 1;
            uint8_t ch = kLine;
            if (col % 8 == 3) ch = odd ? kUp : kDown;
            if (col % 8 == 7) ch = odd ? kDown : kUp;
            ASSERT_EQ(cell(s, r, col), (rt::Cell{ch, rt::makeAttr(rt::Colour::checked(c.fore), rt::Colour::checked(c.back))})) << "row " << r << " col " << col;
        }
}

INSTANTIATE_TEST_SUITE_P(Heights, BricksPicture,
                         ::testing::Values(BricksCase{25, 7, 0}, BricksCase{43, 14, 1}, BricksCase{50, 0, 6},
                                           BricksCase{60, 15, 4}),
                         [](const auto& p) { return std::to_string(p.param.rows) + "Rows"; });

TEST(BricksPicture, DrawnAgainTheyTakeTheNewDesktopColours) {
    PictureFixture pf(25);
    pf.form.setVisible(false);
    pf.draw(Bricks);
    pf.appearance().write(rt::DesktopFore, 12);
    EXPECT_EQ(cell(pf.runtime().composedScreen(), 1, 1).attr, rt::makeAttr(7, 0)) << "the picture holds until drawn again";
    pf.draw(Bricks);
    const rt::TextScreen& s = pf.runtime().composedScreen();
    for (int r = 1; r <= 25; ++r)
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(cell(s, r, col).attr, rt::makeAttr(12, 0)) << r << "," << col;
}

struct WindowCase {
    int rows;
    int firstRow;
    std::set<int> leftOut;  // template numbers not printed
    friend void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.rows << " rows"; }
};

class WindowPicture : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowPicture, RowsRunDownFromColumnTwentyInYellowOnBlack) {
    const WindowCase& c = GetParam();
    const std::string_view* templates[] = {
        &wallpaper::WindowRow0,  &wallpaper::WindowRow1,  &wallpaper::WindowRow2,  &wallpaper::WindowRow3,
        &wallpaper::WindowRow4,  &wallpaper::WindowRow5,  &wallpaper::WindowRow6,  &wallpaper::WindowRow7,
        &wallpaper::WindowRow8,  &wallpaper::WindowRow9,  &wallpaper::WindowRow10, &wallpaper::WindowRow11,
        &wallpaper::WindowRow12, &wallpaper::WindowRow13, &wallpaper::WindowRow14, &wallpaper::WindowRow15,
        &wallpaper::WindowRow16, &wallpaper::WindowRow17, &wallpaper::WindowRow18, &wallpaper::WindowRow19,
        &wallpaper::WindowRow20, &wallpaper::WindowRow21, &wallpaper::WindowRow22, &wallpaper::WindowRow23,
        &wallpaper::WindowRow24, &wallpaper::WindowRow25,
    };
    constexpr int kLengths[26] = {18, 20, 23, 25, 29, 32, 36, 39, 42, 45, 48, 50, 53,
                                  55, 58, 60, 61, 61, 61, 61, 61, 61, 61, 61, 61, 61};
    PictureFixture pf(c.rows);
    pf.draw(Window);
    const rt::TextScreen& s = pf.desktop();

    std::vector<int> templateOnRow(static_cast<size_t>(c.rows) + 1, -1);
    int row = c.firstRow;
    for (int t = 0; t < 26; ++t)
        if (!c.leftOut.count(t)) templateOnRow[static_cast<size_t>(row++)] = t;
    const int lastRow = row - 1;

    for (int r = 1; r <= c.rows; ++r) {
        const int t = templateOnRow[static_cast<size_t>(r)];
        const int end = t < 0 ? 0 : 19 + kLengths[t];
        for (int col = 1; col <= 80; ++col) {
            if (col >= 20 && col <= end)
                ASSERT_EQ(cell(s, r, col).attr, rt::makeAttr(14, 0)) << "row " << r << " col " << col;
            else
                ASSERT_EQ(cell(s, r, col), kBlack) << "row " << r << " col " << col;
        }
        if (t >= 0) {
            EXPECT_EQ(text(s, r, 20, kLengths[t]), *templates[t]) << "row " << r;
        }
    }
    // The widest rows, from WindowRow16 on, end exactly in the last column.
    for (int r = 1; r <= lastRow; ++r)
        if (templateOnRow[static_cast<size_t>(r)] >= 16) {
            EXPECT_EQ(cell(s, r, 80).ch, 0xDB) << "row " << r;
        }
    if (c.rows == 25) {
        EXPECT_EQ(lastRow, 23);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, WindowPicture,
                         ::testing::Values(WindowCase{25, 4, {3, 11, 22, 23, 24, 25}}, WindowCase{43, 10, {}},
                                           WindowCase{50, 12, {}}, WindowCase{60, 12, {}}),
                         [](const auto& p) { return std::to_string(p.param.rows) + "Rows"; });

class FixedColourPicture : public ::testing::TestWithParam<int16_t> {};

TEST_P(FixedColourPicture, DoesNotDependOnTheDesktopColours) {
    rt::TextScreen plain(80, 25);
    {
        PictureFixture pf(25);
        pf.draw(GetParam());
        plain = pf.desktop();
    }
    PictureFixture coloured(25);
    coloured.appearance().write(rt::DesktopFore, 14);
    coloured.appearance().write(rt::DesktopBack, 1);
    coloured.appearance().write(rt::DesktopPattern, 178);
    coloured.draw(GetParam());
    EXPECT_EQ(coloured.desktop(), plain);
}

INSTANTIATE_TEST_SUITE_P(LogoAndWindow, FixedColourPicture, ::testing::Values(int16_t{Logo}, int16_t{Window}));

}  // namespace
