#include "wallpaper/templates.h"

#include <initializer_list>
#include <string_view>

#include "rt/cp437.h"

namespace wallpaper {

namespace {

using rt::cp437::kText;
constexpr std::string_view TopLeft = kText<rt::cp437::kTopLeft>;
constexpr std::string_view TopRight = kText<rt::cp437::kTopRight>;
constexpr std::string_view BottomLeft = kText<rt::cp437::kBottomLeft>;
constexpr std::string_view BottomRight = kText<rt::cp437::kBottomRight>;
constexpr std::string_view Horizontal = kText<rt::cp437::kHorizontal>;
constexpr std::string_view Vertical = kText<rt::cp437::kVertical>;
constexpr std::string_view StubDown = kText<rt::cp437::kTeeDown>;
constexpr std::string_view StubUp = kText<rt::cp437::kTeeUp>;
constexpr std::string_view Block = kText<rt::cp437::kFullBlock>;
constexpr std::string_view Space = " ";

std::string repeat(int n, std::string_view piece) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

std::string join(std::initializer_list<std::string_view> pieces) {
    std::string s;
    for (std::string_view p : pieces) s += p;
    return s;
}

// The two frame shapes of the Window picture, 18 columns wide.
std::string windowFrameTop() {
    return join({TopLeft, repeat(7, Horizontal), TopRight, TopLeft, repeat(7, Horizontal), TopRight});
}
std::string windowFrameBottom() {
    return join({BottomLeft, repeat(7, Horizontal), BottomRight, BottomLeft, repeat(7, Horizontal), BottomRight});
}
std::string windowPanes() {
    return join({Vertical, repeat(7, Block), repeat(2, Vertical), repeat(7, Block), Vertical});
}
std::string windowPanesThen(int blocks) { return windowPanes() + repeat(blocks, Block); }
std::string indentedBlocks(int spaces, int blocks) { return repeat(spaces, Space) + repeat(blocks, Block); }

std::string logoRow(std::initializer_list<std::string_view> inside) {
    std::string s = join({Space, Vertical});
    for (std::string_view p : inside) s += p;
    return s + join({Vertical, Space});
}

std::string brickCourse() {
    std::string s = repeat(6, Horizontal);
    for (int i = 0; i < 9; ++i) s += join({StubDown, repeat(7, Horizontal)});
    return s + join({StubDown, repeat(5, Horizontal)});
}

}  // namespace

const std::string LogoRow0 = repeat(38, Space);
const std::string LogoRow1 = join({Space, TopLeft, repeat(34, Horizontal), TopRight, Space});
const std::string LogoRow2 = logoRow({repeat(34, Space)});
const std::string LogoRow3 = logoRow({repeat(7, Space), repeat(20, Block), repeat(7, Space)});
const std::string LogoRow4 = logoRow({repeat(7, Space), repeat(2, Block), repeat(7, Space), repeat(2, Block),
                                      repeat(7, Space), repeat(2, Block), repeat(7, Space)});
const std::string LogoRow5 = logoRow({repeat(6, Space), "Glimmerforms for MS-DOS", repeat(5, Space)});
const std::string LogoRow6 = logoRow({repeat(8, Space), "T e s s a r i n e", repeat(9, Space)});
const std::string LogoRow7 = logoRow({repeat(10, Space), "G l o w b o x", repeat(11, Space)});
const std::string LogoRow8 = join({Space, BottomLeft, repeat(34, Horizontal), BottomRight, Space});
const std::string PaneFill = repeat(7, Block);

const std::string BrickCourse = brickCourse();
const std::string BrickJoint{StubUp};

const std::string WindowRow0 = windowFrameTop();
const std::string WindowRow1 = windowPanesThen(2);
const std::string WindowRow2 = windowPanesThen(5);
const std::string WindowRow3 = windowPanesThen(7);
const std::string WindowRow4 = windowPanesThen(11);
const std::string WindowRow5 = windowPanesThen(14);
const std::string WindowRow6 = windowPanesThen(18);
const std::string WindowRow7 = windowFrameBottom() + repeat(21, Block);
const std::string WindowRow8 = windowFrameTop() + repeat(24, Block);
const std::string WindowRow9 = windowPanesThen(27);
const std::string WindowRow10 = windowPanesThen(30);
const std::string WindowRow11 = windowPanesThen(32);
const std::string WindowRow12 = windowPanesThen(35);
const std::string WindowRow13 = windowPanesThen(37);
const std::string WindowRow14 = windowPanesThen(40);
const std::string WindowRow15 = windowFrameBottom() + repeat(42, Block);
const std::string WindowRow16 = indentedBlocks(1, 60);
const std::string WindowRow17 = indentedBlocks(3, 58);
const std::string WindowRow18 = indentedBlocks(5, 56);
const std::string WindowRow19 = indentedBlocks(6, 55);
const std::string WindowRow20 = indentedBlocks(8, 53);
const std::string WindowRow21 = indentedBlocks(10, 51);
const std::string WindowRow22 = indentedBlocks(11, 50);
const std::string WindowRow23 = indentedBlocks(14, 47);
const std::string WindowRow24 = indentedBlocks(16, 45);
const std::string WindowRow25 = indentedBlocks(19, 42);

}  // namespace wallpaper
