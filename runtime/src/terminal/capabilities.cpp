#include <cstdlib>

#include "rt/terminal_output.h"

namespace rt::term {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Terminals that set a TERM of their own and are known to have 256 colours
// even where the name does not say so.
constexpr std::string_view kPaletteTerms[] = {"xterm-kitty", "alacritty", "foot", "wezterm", "tmux"};

// Where CSI n b is known to work. Many terminals call themselves "xterm" but
// ignore it, and a dropped repeat leaves cells unpainted, so the list is
// short on purpose. ("screen" may be GNU screen, which lacks it.)
constexpr std::string_view kRepeatTerms[] = {"tmux", "foot"};

// A terminal started from a shell in xterm inherits XTERM_VERSION; these
// are set by terminals that may not repeat what xterm repeats.
constexpr const char* kOtherTerminalMarks[] = {
    "VTE_VERSION",     "KONSOLE_VERSION",     "TERM_PROGRAM",       "WT_SESSION",
    "KITTY_WINDOW_ID", "ALACRITTY_WINDOW_ID", "WEZTERM_EXECUTABLE", "MLTERM",
};

}  // namespace

Capabilities capabilitiesFor(std::string_view term, std::string_view colorterm, bool xtermItself) {
    Capabilities caps;
    if (colorterm == "truecolor" || colorterm == "24bit") {
        caps.colour = ColourMode::TrueColour;
    } else if (term.find("256color") != std::string_view::npos) {
        caps.colour = ColourMode::Palette256;
    } else {
        for (auto t : kPaletteTerms)
            if (startsWith(term, t)) caps.colour = ColourMode::Palette256;
    }
    for (auto t : kRepeatTerms)
        if (startsWith(term, t)) caps.repeat = true;
    // xterm repeats any character; inside tmux or screen TERM says so, and
    // their rules apply.
    if (startsWith(term, "xterm") && xtermItself) caps.repeat = caps.repeatAny = true;
    return caps;
}

Capabilities capabilitiesFromEnvironment() {
    const char* term = std::getenv("TERM");
    const char* colorterm = std::getenv("COLORTERM");
    bool xtermItself = std::getenv("XTERM_VERSION") != nullptr;
    for (const char* mark : kOtherTerminalMarks)
        if (std::getenv(mark)) xtermItself = false;
    return capabilitiesFor(term ? term : "", colorterm ? colorterm : "", xtermItself);
}

}  // namespace rt::term
