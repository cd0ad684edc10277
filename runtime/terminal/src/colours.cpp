#include <array>
#include <charconv>

#include "rt/internal/terminal_output.h"
#include "rt/palette.h"

namespace rt::term {

namespace {

// The colour adapter numbers blue 1 and red 4; ANSI numbers them the other way.
constexpr std::array<int, 8> kCgaToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

constexpr int distance(int r, int g, int b, Rgb c) {
    return (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b);
}

void appendNumber(std::string& s, int n) {
    char buf[12];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    s.append(buf, end);
}

}  // namespace

int ansiIndex(Colour colour) {
    const int c = colour.index();
    return kCgaToAnsi[static_cast<size_t>(c % 8)] + (colour.bright() ? 8 : 0);
}

int nearestPaletteIndex(Rgb rgb) {
    int best = 16, bestDistance = 1 << 30;
    for (int i = 0; i < 216; ++i) {
        const int d = distance(kCubeLevels[i / 36], kCubeLevels[i / 6 % 6], kCubeLevels[i % 6], rgb);
        if (d < bestDistance) {
            best = 16 + i;
            bestDistance = d;
        }
    }
    for (int i = 0; i < 24; ++i) {
        const int level = 8 + 10 * i;
        const int d = distance(level, level, level, rgb);
        if (d < bestDistance) {
            best = 232 + i;
            bestDistance = d;
        }
    }
    return best;
}

std::string sgrColour(Colour colour, bool background, ColourMode mode) {
    std::string s;
    switch (mode) {
    case ColourMode::Ansi16: {
        const int a = ansiIndex(colour);
        const int base = a < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
        appendNumber(s, base + (a & 7));
        break;
    }
    case ColourMode::Palette256: {
        static const auto kIndexes = [] {
            std::array<int, kColourCount> t{};
            for (const Colour c : kAllColours) t[static_cast<size_t>(c.index())] = nearestPaletteIndex(c.rgb());
            return t;
        }();
        s = background ? "48;5;" : "38;5;";
        appendNumber(s, kIndexes[static_cast<size_t>(colour.index())]);
        break;
    }
    case ColourMode::TrueColour: {
        const Rgb& c = colour.rgb();
        s = background ? "48;2;" : "38;2;";
        appendNumber(s, c.r);
        s += ';';
        appendNumber(s, c.g);
        s += ';';
        appendNumber(s, c.b);
        break;
    }
    }
    return s;
}

}  // namespace rt::term
