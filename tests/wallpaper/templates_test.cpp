// The row templates against their pieces: lengths, frames and text.
#include <gtest/gtest.h>

#include <string>

#include "wallpaper/templates.h"

namespace {

using namespace wallpaper;

std::string times(int n, const char* piece) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

const char* const kBlock = "\xDB";

TEST(Templates, LogoRowsAreThirtyEightColumnsOfFrameGlyphAndText) {
    const std::string_view* rows[] = {&LogoRow0, &LogoRow1, &LogoRow2, &LogoRow3, &LogoRow4,
                                 &LogoRow5, &LogoRow6, &LogoRow7, &LogoRow8};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(rows[i]->size(), 38u) << "LogoRow" << i;

    EXPECT_EQ(LogoRow0, std::string(38, ' '));
    EXPECT_EQ(LogoRow1, " \xDA" + times(34, "\xC4") + "\xBF ");
    EXPECT_EQ(LogoRow8, " \xC0" + times(34, "\xC4") + "\xD9 ");
    const std::string side = " \xB3", end = "\xB3 ";
    EXPECT_EQ(LogoRow2, side + std::string(34, ' ') + end);
    EXPECT_EQ(LogoRow3, side + std::string(7, ' ') + times(20, kBlock) + std::string(7, ' ') + end);
    const std::string opening(7, ' ');
    EXPECT_EQ(LogoRow4, side + opening + times(2, kBlock) + opening + times(2, kBlock) + opening +
                            times(2, kBlock) + opening + end);
    EXPECT_EQ(LogoRow5, " \xB3      Glimmerforms for MS-DOS     \xB3 ");
    EXPECT_EQ(LogoRow6, " \xB3        T e s s a r i n e         \xB3 ");
    EXPECT_EQ(LogoRow7, " \xB3          G l o w b o x           \xB3 ");
    EXPECT_EQ(PaneFill, times(7, kBlock));
}

TEST(Templates, BrickCourseHasAStubEveryEightColumnsFromSeven) {
    ASSERT_EQ(BrickCourse.size(), 84u);
    for (size_t pos = 1; pos <= BrickCourse.size(); ++pos) {
        const char expected = (pos >= 7 && (pos - 7) % 8 == 0) ? '\xC2' : '\xC4';
        EXPECT_EQ(BrickCourse[pos - 1], expected) << "position " << pos;
    }
    EXPECT_EQ(BrickJoint, "\xC1");
}

// Rows 0..15: an 18-column frame part, then blocks; rows 16..25: spaces, then blocks.
enum class Start { FrameTop, Panes, FrameBottom, Spaces };

struct WindowCase {
    std::string_view row;
    size_t length;
    Start start;
    int leadingSpaces;
};

TEST(Templates, WindowRowsFollowTheirTable) {
    const WindowCase cases[] = {
        {WindowRow0, 18, Start::FrameTop, 0},   {WindowRow1, 20, Start::Panes, 0},
        {WindowRow2, 23, Start::Panes, 0},      {WindowRow3, 25, Start::Panes, 0},
        {WindowRow4, 29, Start::Panes, 0},      {WindowRow5, 32, Start::Panes, 0},
        {WindowRow6, 36, Start::Panes, 0},      {WindowRow7, 39, Start::FrameBottom, 0},
        {WindowRow8, 42, Start::FrameTop, 0},   {WindowRow9, 45, Start::Panes, 0},
        {WindowRow10, 48, Start::Panes, 0},     {WindowRow11, 50, Start::Panes, 0},
        {WindowRow12, 53, Start::Panes, 0},     {WindowRow13, 55, Start::Panes, 0},
        {WindowRow14, 58, Start::Panes, 0},     {WindowRow15, 60, Start::FrameBottom, 0},
        {WindowRow16, 61, Start::Spaces, 1},    {WindowRow17, 61, Start::Spaces, 3},
        {WindowRow18, 61, Start::Spaces, 5},    {WindowRow19, 61, Start::Spaces, 6},
        {WindowRow20, 61, Start::Spaces, 8},    {WindowRow21, 61, Start::Spaces, 10},
        {WindowRow22, 61, Start::Spaces, 11},   {WindowRow23, 61, Start::Spaces, 14},
        {WindowRow24, 61, Start::Spaces, 16},   {WindowRow25, 61, Start::Spaces, 19},
    };
    const std::string top = "\xDA" + times(7, "\xC4") + "\xBF\xDA" + times(7, "\xC4") + "\xBF";
    const std::string panes = "\xB3" + times(7, kBlock) + "\xB3\xB3" + times(7, kBlock) + "\xB3";
    const std::string bottom = "\xC0" + times(7, "\xC4") + "\xD9\xC0" + times(7, "\xC4") + "\xD9";
    int i = 0;
    for (const WindowCase& c : cases) {
        SCOPED_TRACE("WindowRow" + std::to_string(i++));
        ASSERT_EQ(c.row.size(), c.length);
        std::string head;
        switch (c.start) {
        case Start::FrameTop: head = top; break;
        case Start::Panes: head = panes; break;
        case Start::FrameBottom: head = bottom; break;
        case Start::Spaces: head = std::string(static_cast<size_t>(c.leadingSpaces), ' '); break;
        }
        EXPECT_EQ(c.row, head + times(static_cast<int>(c.length - head.size()), kBlock));
    }
}

}  // namespace
