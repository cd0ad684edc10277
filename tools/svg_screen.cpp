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
    // Backgrounds as runs of one colour, then the text as runs of one colour.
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
    for (int r = 0; r < s.height(); ++r) {
        for (int c = 0; c < s.width();) {
            const int fore = rt::attrFore(s.at(r, c).attr);
            int end = c + 1;
            while (end < s.width() && rt::attrFore(s.at(r, end).attr) == fore) ++end;
            std::string text;
            bool blank = true;
            for (int i = c; i < end; ++i) {
                const uint8_t ch = s.at(r, i).ch;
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
