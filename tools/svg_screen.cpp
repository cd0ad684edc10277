#include "tools/svg_screen.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "rt/cp437.h"
#include "rt/palette.h"

namespace tools {

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;

std::string cgaColour(int c) {
    const rt::Rgb& p = rt::kCgaPalette[static_cast<size_t>(c & 15)];
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", p.r, p.g, p.b);
    return buf;
}

// Line-drawing characters are drawn as strokes so that they join from cell
// to cell as on the text screen, whatever the font's line height.
enum Arm : unsigned { Up = 1, Down = 2, Left = 4, Right = 8 };

struct LineGlyph {
    uint8_t ch;
    unsigned arms;
    bool doubled;
};

constexpr LineGlyph kLines[] = {
    {179, Up | Down, false},        {180, Up | Down | Left, false},  {191, Down | Left, false},
    {192, Up | Right, false},       {193, Up | Left | Right, false}, {194, Down | Left | Right, false},
    {195, Up | Down | Right, false}, {196, Left | Right, false},     {197, Up | Down | Left | Right, false},
    {217, Up | Left, false},        {218, Down | Right, false},      {185, Up | Down | Left, true},
    {186, Up | Down, true},         {187, Down | Left, true},        {188, Up | Left, true},
    {200, Up | Right, true},        {201, Down | Right, true},       {202, Up | Left | Right, true},
    {203, Down | Left | Right, true}, {204, Up | Down | Right, true}, {205, Left | Right, true},
    {206, Up | Down | Left | Right, true},
};

const LineGlyph* lineGlyph(uint8_t ch) {
    for (const auto& g : kLines)
        if (g.ch == ch) return &g;
    return nullptr;
}

// Full and half blocks: the filled part of the cell in eighths (x, y, w, h).
struct BlockGlyph {
    uint8_t ch;
    int x, y, w, h;
};
constexpr BlockGlyph kBlocks[] = {
    {219, 0, 0, 8, 8}, {220, 0, 4, 8, 4}, {221, 0, 0, 4, 8}, {222, 4, 0, 4, 8}, {223, 0, 0, 8, 4},
};

// The shades as the dot patterns a terminal's font draws: each 3x3 tile of
// the cell holds four squares of 1.5, of which ░ fills one, ▒ two on the
// diagonal and ▓ three. The tile divides the cell, so every cell shows the same dots.
struct ShadeGlyph {
    uint8_t ch;
    const char* name;
    const char* dots;  // squares filled, as (x, y) in halves of the tile
};
constexpr ShadeGlyph kShades[] = {
    {rt::cp437::kLightShade, "light", "00"},
    {rt::cp437::kMediumShade, "medium", "0011"},
    {rt::cp437::kDarkShade, "dark", "001001"},
};
constexpr double kShadeTile = 3;

const ShadeGlyph* shadeGlyph(uint8_t ch) {
    for (const auto& g : kShades)
        if (g.ch == ch) return &g;
    return nullptr;
}

bool drawnAsShape(uint8_t ch) {
    if (lineGlyph(ch) || shadeGlyph(ch)) return true;
    for (const auto& b : kBlocks)
        if (b.ch == ch) return true;
    return false;
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// One path per colour: a rasteriser smooths the outline of a path, not the
// edges inside it, so cells of one colour meet without seams at any scale.
class Paths {
public:
    std::string& operator[](const std::string& attributes) {
        for (auto& [key, d] : paths_)
            if (key == attributes) return d;
        return paths_.emplace_back(attributes, std::string()).second;
    }
    void appendTo(std::string& out) const {
        for (const auto& [attributes, d] : paths_) out += "<path " + attributes + " d=\"" + d + "\"/>\n";
    }

private:
    std::vector<std::pair<std::string, std::string>> paths_;
};

void addRect(std::string& d, double x, double y, double w, double h) {
    d += "M" + num(x) + " " + num(y) + "h" + num(w) + "v" + num(h) + "h" + num(-w) + "z";
}

std::string fillOf(int colour) { return "fill=\"" + cgaColour(colour) + "\""; }

// The shade patterns a picture uses, one per glyph and colour, defined once.
class ShadePatterns {
public:
    std::string fill(const ShadeGlyph& g, int fore) {
        const std::pair<const ShadeGlyph*, int> use(&g, fore & 15);
        bool known = false;
        for (const auto& u : used_) known = known || u == use;
        if (!known) used_.push_back(use);
        return "fill=\"url(#" + id(use) + ")\"";
    }
    void appendTo(std::string& out) const {
        if (used_.empty()) return;
        out += "<defs>\n";
        const double half = kShadeTile / 2;
        for (const auto& use : used_) {
            std::string d;
            for (const char* p = use.first->dots; p[0] && p[1]; p += 2)
                addRect(d, (p[0] - '0') * half, (p[1] - '0') * half, half, half);
            out += "<pattern id=\"" + id(use) + "\" patternUnits=\"userSpaceOnUse\" width=\"" + num(kShadeTile) +
                   "\" height=\"" + num(kShadeTile) + "\"><path " + fillOf(use.second) + " d=\"" + d +
                   "\"/></pattern>\n";
        }
        out += "</defs>\n";
    }

private:
    static std::string id(const std::pair<const ShadeGlyph*, int>& use) {
        return std::string("shade-") + use.first->name + "-" + std::to_string(use.second);
    }
    std::vector<std::pair<const ShadeGlyph*, int>> used_;
};

// A shade or block glyph over `count` cells from `col`, all of them alike.
void addBlock(Paths& fills, ShadePatterns& shades, uint8_t ch, int row, int col, int count, int fore) {
    const double x = col * kCellWidth, y = row * kCellHeight;
    if (const ShadeGlyph* g = shadeGlyph(ch)) {
        addRect(fills[shades.fill(*g, fore)], x, y, count * kCellWidth, kCellHeight);
        return;
    }
    for (const auto& b : kBlocks)
        if (b.ch == ch) {
            std::string& d = fills[fillOf(fore)];
            if (b.w == 8)
                addRect(d, x, y + b.y * kCellHeight / 8.0, count * kCellWidth, b.h * kCellHeight / 8.0);
            else
                for (int i = 0; i < count; ++i)
                    addRect(d, x + i * kCellWidth + b.x * kCellWidth / 8.0, y, b.w * kCellWidth / 8.0, kCellHeight);
            return;
        }
}

constexpr double kStrokeWidth = 1.4;

// Each arm of a double line is two strokes; a stroke stops where it meets the
// stroke of a neighbouring arm on its side, and runs on to the far stroke
// where there is none, so corners and tees join as the font draws them. Ends
// inside the cell reach half a stroke further, so that joins have no notch.
void addLines(Paths& strokes, const LineGlyph& g, int row, int col, int fore) {
    const double x = col * kCellWidth, y = row * kCellHeight;
    const double cx = x + kCellWidth / 2.0, cy = y + kCellHeight / 2.0;
    const double over = kStrokeWidth / 2;
    std::string& d =
        strokes["stroke=\"" + cgaColour(fore) + "\" stroke-width=\"" + num(kStrokeWidth) + "\" fill=\"none\""];
    auto seg = [&](double x1, double y1, double x2, double y2) {
        d += "M" + num(x1) + " " + num(y1) + "L" + num(x2) + " " + num(y2);
    };
    auto has = [&](unsigned arm) { return (g.arms & arm) != 0; };
    if (!g.doubled) {
        if (has(Up)) seg(cx, y, cx, cy + over);
        if (has(Down)) seg(cx, cy - over, cx, y + kCellHeight);
        if (has(Left)) seg(x, cy, cx + over, cy);
        if (has(Right)) seg(cx - over, cy, x + kCellWidth, cy);
        return;
    }
    const double gap = 2;
    // How far a stroke of an arm reaches towards the centre: to the near
    // stroke of the arm beside it on that side, else to the far side.
    auto reach = [&](unsigned beside) { return has(beside) ? -gap + over : gap + over; };
    if (has(Up)) {
        seg(cx - gap, y, cx - gap, cy + reach(Left));
        seg(cx + gap, y, cx + gap, cy + reach(Right));
    }
    if (has(Down)) {
        seg(cx - gap, cy - reach(Left), cx - gap, y + kCellHeight);
        seg(cx + gap, cy - reach(Right), cx + gap, y + kCellHeight);
    }
    if (has(Left)) {
        seg(x, cy - gap, cx + reach(Up), cy - gap);
        seg(x, cy + gap, cx + reach(Down), cy + gap);
    }
    if (has(Right)) {
        seg(cx - reach(Up), cy - gap, x + kCellWidth, cy - gap);
        seg(cx - reach(Down), cy + gap, x + kCellWidth, cy + gap);
    }
}

void appendEscaped(std::string& out, uint8_t ch) {
    switch (ch) {
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '&': out += "&amp;"; break;
    case 0:
    case ' ': out += "&#160;"; break;
    default: out += rt::cp437::toUtf8(ch);
    }
}

}  // namespace

std::string screenToSvg(const rt::TextScreen& s) {
    const int w = s.width() * kCellWidth, h = s.height() * kCellHeight;
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
                      std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
                      "\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"15\">\n";
    // Backgrounds, then shapes, then text runs.
    Paths backgrounds, shapes, strokes;
    ShadePatterns shades;
    for (int r = 0; r < s.height(); ++r) {
        for (int c = 0; c < s.width();) {
            const int back = s.at(r, c).attr.back().index();
            int end = c + 1;
            while (end < s.width() && s.at(r, end).attr.back().index() == back) ++end;
            addRect(backgrounds[fillOf(back)], c * kCellWidth, r * kCellHeight, (end - c) * kCellWidth, kCellHeight);
            c = end;
        }
    }
    for (int r = 0; r < s.height(); ++r)
        for (int c = 0; c < s.width();) {
            const rt::Cell& cell = s.at(r, c);
            const int fore = cell.attr.fore().index();
            int end = c + 1;
            if (const LineGlyph* g = lineGlyph(cell.ch)) {
                addLines(strokes, *g, r, c, fore);
            } else if (drawnAsShape(cell.ch)) {
                while (end < s.width() && s.at(r, end).ch == cell.ch && s.at(r, end).attr.fore().index() == fore)
                    ++end;
                addBlock(shapes, shades, cell.ch, r, c, end - c, fore);
            }
            c = end;
        }
    shades.appendTo(out);
    backgrounds.appendTo(out);
    shapes.appendTo(out);
    strokes.appendTo(out);
    for (int r = 0; r < s.height(); ++r) {
        for (int c = 0; c < s.width();) {
            const int fore = s.at(r, c).attr.fore().index();
            int end = c + 1;
            while (end < s.width() && s.at(r, end).attr.fore().index() == fore) ++end;
            std::string text;
            bool blank = true;
            for (int i = c; i < end; ++i) {
                uint8_t ch = s.at(r, i).ch;
                if (drawnAsShape(ch)) ch = ' ';
                blank = blank && (ch == ' ' || ch == 0);
                appendEscaped(text, ch);
            }
            if (!blank)
                out += "<text x=\"" + std::to_string(c * kCellWidth) + "\" y=\"" +
                       std::to_string(r * kCellHeight + kCellHeight - 5) + "\" fill=\"" + cgaColour(fore) +
                       "\" textLength=\"" + std::to_string((end - c) * kCellWidth) +
                       "\" lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\">" + text + "</text>\n";
            c = end;
        }
    }
    out += "</svg>\n";
    return out;
}

}  // namespace tools
