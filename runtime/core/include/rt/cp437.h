// Code page 437: the characters the runtime draws with, and their Unicode forms.
#pragma once

#include <cstdint>
#include <string_view>

namespace rt::cp437 {

constexpr uint8_t kLightShade = 176;        // ░
constexpr uint8_t kMediumShade = 177;       // ▒
constexpr uint8_t kDarkShade = 178;         // ▓
constexpr uint8_t kVertical = 179;          // │
constexpr uint8_t kTeeUp = 193;             // ┴
constexpr uint8_t kTeeDown = 194;           // ┬
constexpr uint8_t kTeeRight = 195;          // ├
constexpr uint8_t kTeeLeft = 180;           // ┤
constexpr uint8_t kTopRight = 191;          // ┐
constexpr uint8_t kBottomLeft = 192;        // └
constexpr uint8_t kHorizontal = 196;        // ─
constexpr uint8_t kBottomRight = 217;       // ┘
constexpr uint8_t kTopLeft = 218;           // ┌
constexpr uint8_t kDoubleVertical = 186;    // ║
constexpr uint8_t kDoubleTopRight = 187;    // ╗
constexpr uint8_t kDoubleBottomRight = 188; // ╝
constexpr uint8_t kDoubleBottomLeft = 200;  // ╚
constexpr uint8_t kDoubleTopLeft = 201;     // ╔
constexpr uint8_t kDoubleHorizontal = 205;  // ═
constexpr uint8_t kFullBlock = 219;         // █
constexpr uint8_t kLowerHalf = 220;         // ▄
constexpr uint8_t kUpperHalf = 223;         // ▀
constexpr uint8_t kSmallSquare = 254;       // ■
constexpr uint8_t kTriangleUp = 30;         // ▲
constexpr uint8_t kTriangleDown = 31;       // ▼
constexpr uint8_t kTriangleRight = 16;      // ►
constexpr uint8_t kTriangleLeft = 17;       // ◄
constexpr uint8_t kArrowDown = 25;          // ↓
constexpr uint8_t kTripleBar = 240;         // ≡
constexpr uint8_t kFace = 2;                // ☻

// The glyphs as a NUL-terminated string, for text that is printed.
template <uint8_t... Glyphs>
inline constexpr char kText[] = {static_cast<char>(Glyphs)..., '\0'};

// The Unicode code point that shows CP437 byte b (0x00 shows as a space).
char32_t toUnicode(uint8_t b);
// The UTF-8 encoding of toUnicode(b).
std::string_view toUtf8(uint8_t b);
// Best-effort reverse mapping, for tests and typed characters; '?' when unknown.
uint8_t fromUnicode(char32_t cp);

}  // namespace rt::cp437
