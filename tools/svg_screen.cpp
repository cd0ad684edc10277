#include "tools/svg_screen.h"

#include <cstdio>

#include "rt/cp437.h"
#include "rt/palette.h"

namespace tools {

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;

std::string colour(int c) {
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

double shadeOpacity(uint8_t ch) {
    switch (ch) {
    case rt::cp437::kLightShade: return 0.25;
    case rt::cp437::kMediumShade: return 0.5;
    case rt::cp437::kDarkShade: return 0.75;
    default: return 0;
    }
}

bool drawnAsShape(uint8_t ch) {
    if (lineGlyph(ch) || shadeOpacity(ch) > 0) return true;
    for (const auto& b : kBlocks)
        if (b.ch == ch) return true;
    return false;
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

void appendShape(std::string& out, uint8_t ch, int row, int col, int fore) {
    const double x = col * kCellWidth, y = row * kCellHeight;
    const std::string fill = colour(fore);
    if (double o = shadeOpacity(ch); o > 0) {
        out += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(kCellWidth) + "\" height=\"" +
               num(kCellHeight) + "\" fill=\"" + fill + "\" fill-opacity=\"" + num(o) + "\"/>\n";
        return;
    }
    for (const auto& b : kBlocks)
        if (b.ch == ch) {
            out += "<rect x=\"" + num(x + b.x * kCellWidth / 8.0) + "\" y=\"" + num(y + b.y * kCellHeight / 8.0) +
                   "\" width=\"" + num(b.w * kCellWidth / 8.0) + "\" height=\"" + num(b.h * kCellHeight / 8.0) +
                   "\" fill=\"" + fill + "\"/>\n";
            return;
        }
    const LineGlyph* g = lineGlyph(ch);
    if (!g) return;
    const double cx = x + kCellWidth / 2.0, cy = y + kCellHeight / 2.0;
    std::string d;
    auto seg = [&](double x1, double y1, double x2, double y2) {
        d += "M" + num(x1) + " " + num(y1) + "L" + num(x2) + " " + num(y2);
    };
    const double gap = g->doubled ? 2 : 0;
    const int lines = g->doubled ? 2 : 1;
    for (int i = 0; i < lines; ++i) {
        const double off = g->doubled ? (i == 0 ? -gap : gap) : 0;
        if (g->arms & Up) seg(cx + off, y, cx + off, cy + gap);
        if (g->arms & Down) seg(cx + off, cy - gap, cx + off, y + kCellHeight);
        if (g->arms & Left) seg(x, cy + off, cx + gap, cy + off);
        if (g->arms & Right) seg(cx - gap, cy + off, x + kCellWidth, cy + off);
    }
    out += "<path d=\"" + d + "\" stroke=\"" + fill + "\" stroke-width=\"1.4\" fill=\"none\"/>\n";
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
    // Backgrounds as runs of one colour, then shapes, then text runs.
    for (int r = 0; r < s.height(); ++r) {
        for (int c = 0; c < s.width();) {
            const int back = rt::attrBack(s.at(r, c).attr);
            int end = c + 1;
            while (end < s.width() && rt::attrBack(s.at(r, end).attr) == back) ++end;
            out += "<rect x=\"" + std::to_string(c * kCellWidth) + "\" y=\"" + std::to_string(r * kCellHeight) +
                   "\" width=\"" + std::to_string((end - c) * kCellWidth) + "\" height=\"" +
                   std::to_string(kCellHeight) + "\" fill=\"" + colour(back) + "\"/>\n";
            c = end;
        }
    }
    for (int r = 0; r < s.height(); ++r)
        for (int c = 0; c < s.width(); ++c) {
            const rt::Cell& cell = s.at(r, c);
            if (drawnAsShape(cell.ch)) appendShape(out, cell.ch, r, c, rt::attrFore(cell.attr));
        }
    for (int r = 0; r < s.height(); ++r) {
        for (int c = 0; c < s.width();) {
            const int fore = rt::attrFore(s.at(r, c).attr);
            int end = c + 1;
            while (end < s.width() && rt::attrFore(s.at(r, end).attr) == fore) ++end;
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
                       std::to_string(r * kCellHeight + kCellHeight - 5) + "\" fill=\"" + colour(fore) +
                       "\" textLength=\"" + std::to_string((end - c) * kCellWidth) +
                       "\" lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\">" + text + "</text>\n";
            c = end;
        }
    }
    out += "</svg>\n";
    return out;
}

}  // namespace tools
