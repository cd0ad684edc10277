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

namespace {

constexpr int nearestIndex(Rgb rgb) {
    int best = 16, bestDistance = 1 << 30;
    for (int i = 0; i < 216; ++i) {
        const int d = distance(kCubeLevels[static_cast<size_t>(i / 36)], kCubeLevels[static_cast<size_t>(i / 6 % 6)],
                               kCubeLevels[static_cast<size_t>(i % 6)], rgb);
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

// Worked out as the program is built: at run time it came before the
// start-up queries, in the presenter's first pens.
constexpr auto kPaletteIndexes = [] {
    std::array<int, kColourCount> t{};
    for (const Colour c : kAllColours) t[static_cast<size_t>(c.index())] = nearestIndex(c.rgb());
    return t;
}();

}  // namespace

int nearestPaletteIndex(Rgb rgb) { return nearestIndex(rgb); }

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
        s = background ? "48;5;" : "38;5;";
        appendNumber(s, kPaletteIndexes[static_cast<size_t>(colour.index())]);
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

namespace {

void appendParameter(std::string& s, std::string_view p) {
    if (!s.empty()) s += ';';
    s += p;
}

void appendParameter(std::string& s, int n) {
    if (!s.empty()) s += ';';
    appendNumber(s, n);
}

// The Linux console keeps three colour bits each, a bold bit that is the
// text colour's bright one and a blink bit that is the background's where
// the console shows it steady (else a bright background shows dark).
// Sends the text colour and the background from `pen`; where
// `afterReset`, from a reset pen whose colours are not known (the user may
// have set the console's defaults), but with bold and blink off.
std::string consoleParameters(const Pen& pen, bool afterReset, std::optional<Colour> fore, std::optional<Colour> back,
                              bool blinkBright) {
    std::string s;
    if (afterReset) s = "0";
    if (fore && (afterReset || fore != pen.fore)) {
        const int a = ansiIndex(*fore);
        if (a >= 8) {
            appendParameter(s, 90 + (a & 7));
        } else {
            // Where bold may be on, it must go first: 30-37 keep it.
            if (!afterReset && (!pen.fore || pen.fore->bright())) appendParameter(s, 22);
            appendParameter(s, 30 + a);
        }
    }
    if (back && (afterReset || back != pen.back)) {
        const bool sameBase = !afterReset && pen.back && ansiIndex(*pen.back) % 8 == ansiIndex(*back) % 8;
        if (!sameBase) appendParameter(s, 40 + ansiIndex(*back) % 8);
        if (blinkBright) {
            const bool blinkKnown = afterReset || pen.back;
            const bool blinkOn = !afterReset && pen.back && pen.back->bright();
            if (back->bright() && (!blinkKnown || !blinkOn)) appendParameter(s, 5);
            if (!back->bright() && (!blinkKnown || blinkOn)) appendParameter(s, 25);
        }
    }
    // The reset's 0 is the default of an omitted parameter.
    if (afterReset) s.erase(0, 1);
    return s;
}

}  // namespace

bool penChange(Pen& pen, std::optional<Colour> fore, std::optional<Colour> back, const Capabilities& caps,
               std::string& params) {
    params.clear();
    if (caps.linuxConsoleSgr) {
        // A background the console would show dark is what it shows.
        if (back && back->bright() && !caps.brightBackgroundByBlink)
            back = kAllColours[static_cast<size_t>(back->index() - 8)];
        const bool foreDue = fore && fore != pen.fore, backDue = back && back != pen.back;
        if (!foreDue && !backDue) return false;
        std::string plain = consoleParameters(pen, false, fore, back, caps.brightBackgroundByBlink);
        std::string reset = consoleParameters(pen, true, fore, back, caps.brightBackgroundByBlink);
        if (reset.size() < plain.size()) {
            params = std::move(reset);
            pen = Pen{fore, back};
        } else {
            params = std::move(plain);
            if (fore) pen.fore = fore;
            if (back) pen.back = back;
        }
        return true;
    }
    const bool foreDue = fore && fore != pen.fore, backDue = back && back != pen.back;
    if (!foreDue && !backDue) return false;
    if (foreDue) {
        params = sgrColour(*fore, false, caps.colour);
        pen.fore = fore;
    }
    if (backDue) {
        appendParameter(params, sgrColour(*back, true, caps.colour));
        pen.back = back;
    }
    return true;
}

}  // namespace rt::term
