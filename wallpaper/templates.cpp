#include "wallpaper/templates.h"

#include <array>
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

// A row while it is being made at compile time: a buffer of its own, since
// std::string there is beyond clang 14 with this C++ library and beyond g++
// with the sanitizers on. The longest row is the brick course's 84 characters.
class Row {
public:
    constexpr Row() = default;
    constexpr Row(std::string_view piece) { *this += piece; }
    constexpr Row& operator+=(std::string_view piece) {
        for (char c : piece) {
            if (size_ == sizeof bytes_) throw "a wallpaper row longer than its buffer";
            bytes_[size_++] = c;
        }
        return *this;
    }
    constexpr operator std::string_view() const { return {bytes_, size_}; }
    constexpr size_t size() const { return size_; }

private:
    char bytes_[96]{};
    size_t size_ = 0;
};

constexpr Row repeat(int n, std::string_view piece) {
    Row s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

constexpr Row join(std::initializer_list<std::string_view> pieces) {
    Row s;
    for (std::string_view p : pieces) s += p;
    return s;
}

// The two frame shapes of the Window picture, 18 columns wide.
constexpr Row windowFrameTop() {
    return join({TopLeft, repeat(7, Horizontal), TopRight, TopLeft, repeat(7, Horizontal), TopRight});
}
constexpr Row windowFrameBottom() {
    return join({BottomLeft, repeat(7, Horizontal), BottomRight, BottomLeft, repeat(7, Horizontal), BottomRight});
}
constexpr Row windowPanes() {
    return join({Vertical, repeat(7, Block), repeat(2, Vertical), repeat(7, Block), Vertical});
}
constexpr Row windowPanesThen(int blocks) { return join({windowPanes(), repeat(blocks, Block)}); }
constexpr Row indentedBlocks(int spaces, int blocks) {
    return join({repeat(spaces, Space), repeat(blocks, Block)});
}

constexpr Row logoRow(std::initializer_list<std::string_view> inside) {
    Row s = join({Space, Vertical});
    for (std::string_view p : inside) s += p;
    s += Vertical;
    s += Space;
    return s;
}

constexpr Row brickCourse() {
    Row s = repeat(6, Horizontal);
    for (int i = 0; i < 9; ++i) s += join({StubDown, repeat(7, Horizontal)});
    s += join({StubDown, repeat(5, Horizontal)});
    return s;
}

// A row made by the compiler and kept as bytes, so that nothing of it runs
// before main: `Make` is a lambda returning the row.
template <class Make>
constexpr auto freeze() {
    std::array<char, Make{}().size()> bytes{};
    const Row row = Make{}();
    const std::string_view s = row;
    for (size_t i = 0; i < s.size(); ++i) bytes[i] = s[i];
    return bytes;
}

template <class Make>
inline constexpr auto kFrozen = freeze<Make>();

template <class Make>
constexpr std::string_view frozen(Make) {
    return {kFrozen<Make>.data(), kFrozen<Make>.size()};
}

}  // namespace

constinit const std::string_view LogoRow0 = frozen([] { return repeat(38, Space); });
constinit const std::string_view LogoRow1 = frozen([] {
    return join({Space, TopLeft, repeat(34, Horizontal), TopRight, Space});
});
constinit const std::string_view LogoRow2 = frozen([] { return logoRow({repeat(34, Space)}); });
constinit const std::string_view LogoRow3 = frozen([] {
    return logoRow({repeat(7, Space), repeat(20, Block), repeat(7, Space)});
});
constinit const std::string_view LogoRow4 = frozen([] {
    return logoRow({repeat(7, Space), repeat(2, Block), repeat(7, Space), repeat(2, Block), repeat(7, Space),
                    repeat(2, Block), repeat(7, Space)});
});
constinit const std::string_view LogoRow5 = frozen([] {
    return logoRow({repeat(6, Space), "Glimmerforms for MS-DOS", repeat(5, Space)});
});
constinit const std::string_view LogoRow6 = frozen([] {
    return logoRow({repeat(8, Space), "T e s s a r i n e", repeat(9, Space)});
});
constinit const std::string_view LogoRow7 = frozen([] {
    return logoRow({repeat(10, Space), "G l o w b o x", repeat(11, Space)});
});
constinit const std::string_view LogoRow8 = frozen([] {
    return join({Space, BottomLeft, repeat(34, Horizontal), BottomRight, Space});
});
constinit const std::string_view PaneFill = frozen([] { return repeat(7, Block); });

constinit const std::string_view BrickCourse = frozen([] { return brickCourse(); });
constinit const std::string_view BrickJoint = frozen([] { return Row(StubUp); });

constinit const std::string_view WindowRow0 = frozen([] { return windowFrameTop(); });
constinit const std::string_view WindowRow1 = frozen([] { return windowPanesThen(2); });
constinit const std::string_view WindowRow2 = frozen([] { return windowPanesThen(5); });
constinit const std::string_view WindowRow3 = frozen([] { return windowPanesThen(7); });
constinit const std::string_view WindowRow4 = frozen([] { return windowPanesThen(11); });
constinit const std::string_view WindowRow5 = frozen([] { return windowPanesThen(14); });
constinit const std::string_view WindowRow6 = frozen([] { return windowPanesThen(18); });
constinit const std::string_view WindowRow7 = frozen([] { return join({windowFrameBottom(), repeat(21, Block)}); });
constinit const std::string_view WindowRow8 = frozen([] { return join({windowFrameTop(), repeat(24, Block)}); });
constinit const std::string_view WindowRow9 = frozen([] { return windowPanesThen(27); });
constinit const std::string_view WindowRow10 = frozen([] { return windowPanesThen(30); });
constinit const std::string_view WindowRow11 = frozen([] { return windowPanesThen(32); });
constinit const std::string_view WindowRow12 = frozen([] { return windowPanesThen(35); });
constinit const std::string_view WindowRow13 = frozen([] { return windowPanesThen(37); });
constinit const std::string_view WindowRow14 = frozen([] { return windowPanesThen(40); });
constinit const std::string_view WindowRow15 = frozen([] { return join({windowFrameBottom(), repeat(42, Block)}); });
constinit const std::string_view WindowRow16 = frozen([] { return indentedBlocks(1, 60); });
constinit const std::string_view WindowRow17 = frozen([] { return indentedBlocks(3, 58); });
constinit const std::string_view WindowRow18 = frozen([] { return indentedBlocks(5, 56); });
constinit const std::string_view WindowRow19 = frozen([] { return indentedBlocks(6, 55); });
constinit const std::string_view WindowRow20 = frozen([] { return indentedBlocks(8, 53); });
constinit const std::string_view WindowRow21 = frozen([] { return indentedBlocks(10, 51); });
constinit const std::string_view WindowRow22 = frozen([] { return indentedBlocks(11, 50); });
constinit const std::string_view WindowRow23 = frozen([] { return indentedBlocks(14, 47); });
constinit const std::string_view WindowRow24 = frozen([] { return indentedBlocks(16, 45); });
constinit const std::string_view WindowRow25 = frozen([] { return indentedBlocks(19, 42); });

}  // namespace wallpaper
