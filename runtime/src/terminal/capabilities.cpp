#include <cstdlib>

#include "rt/internal/terminal_output.h"
#include "rt/internal/terminal_probe.h"
#include "terminfo.h"

namespace rt::term {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Terminals that set a TERM of their own and are known to have 256 colours
// even where the name does not say so.
constexpr std::string_view kPaletteTerms[] = {"xterm-kitty", "alacritty", "foot", "wezterm", "tmux"};

// Where CSI n b is known to work, for a terminal taken by name alone.
constexpr std::string_view kRepeatTerms[] = {"tmux", "foot"};

// The marks terminals leave in their shell's environment.
constexpr const char* kTerminalMarks[] = {
    "XTERM_VERSION",   "VTE_VERSION",         "KONSOLE_VERSION",    "TERM_PROGRAM", "WT_SESSION",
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
    if (startsWith(term, "xterm") && xtermItself) caps.repeat = caps.repeatAny = true;
    return caps;
}

TerminalEnvironment environmentNow() {
    TerminalEnvironment env;
    if (const char* t = std::getenv("TERM")) env.term = t;
    if (const char* c = std::getenv("COLORTERM")) env.colorterm = c;
    for (const char* mark : kTerminalMarks)
        if (std::getenv(mark)) env.marks.emplace_back(mark);
    readTerminfo(env);
    return env;
}

Capabilities capabilitiesFromEnvironment() { return decideCapabilities(environmentNow(), TerminalAnswers{}); }

}  // namespace rt::term
