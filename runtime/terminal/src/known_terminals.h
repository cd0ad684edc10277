// What is known of particular terminals, one entry each: how each names
// itself (XTVERSION, DA2, the mark it leaves in its shell's environment,
// a TERM of its own) and what it is known to do that no answer tells.
// decideCapabilities() reads it; a new terminal is one more entry.
#pragma once

#include <string_view>

#include "rt/internal/terminal_output.h"

namespace rt::term {

struct KnownTerminal {
    std::string_view name = {};
    std::string_view version = {};  // how its XTVERSION reply begins; empty: it sends none
    int type = 0;                   // its DA2 type, 0 where unknown
    bool ownType = false;           // no other terminal reports that type: it names this one
    std::string_view mark = {};     // the variable it sets for its shell, inherited by all started there
    std::string_view term = {};     // how a TERM of its own begins
    ColourMode colour = ColourMode::Ansi16;      // what it shows, once it is known to be this one
    ColourMode termColour = ColourMode::Ansi16;  // what its TERM says at least, whatever the entry claims
    bool multiplexer = false;                    // inside it, the marks are the outer terminal's
    // It decodes UTF-8 whatever its client does and shows "_" for what that
    // client cannot; the locale it passed on is the client's.
    bool utf8AsLocale = false;
    // It erases in the current background from this version on, though its
    // entry lacks bce; 0: as the entry says.
    int bceFromMajor = 0, bceFromMinor = 0;
    bool brightBackgroundAsBlock = false;  // SGR 100-107 show dark: a bright blank is drawn as a block
    // Its DA1 answer, after the ESC: where given, TERM names it only
    // together with that answer.
    std::string_view primary = {};
    // It is the Linux console: named also by the console's own ioctls, and
    // it takes SGR as the console does (linuxConsoleSgr).
    bool linuxConsole = false;
};

inline constexpr KnownTerminal kKnownTerminals[] = {
    {.name = "xterm", .version = "XTerm(", .type = 41, .mark = "XTERM_VERSION", .colour = ColourMode::Palette256},
    {.name = "VTE", .version = "VTE(", .mark = "VTE_VERSION", .colour = ColourMode::TrueColour},
    {.name = "kitty",
     .version = "kitty(",
     .mark = "KITTY_WINDOW_ID",
     .term = "xterm-kitty",
     .colour = ColourMode::TrueColour,
     .termColour = ColourMode::Palette256},
    {.name = "Alacritty",
     .version = "alacritty",
     .mark = "ALACRITTY_WINDOW_ID",
     .term = "alacritty",
     .colour = ColourMode::TrueColour,
     .termColour = ColourMode::Palette256},
    {.name = "Konsole", .version = "Konsole", .mark = "KONSOLE_VERSION", .colour = ColourMode::TrueColour},
    {.name = "WezTerm",
     .version = "WezTerm ",
     .mark = "WEZTERM_EXECUTABLE",
     .term = "wezterm",
     .colour = ColourMode::TrueColour,
     .termColour = ColourMode::Palette256},
    {.name = "Windows Terminal", .mark = "WT_SESSION", .colour = ColourMode::TrueColour},
    {.name = "mlterm",
     .version = "mlterm(",
     .type = 24,
     .ownType = true,
     .mark = "MLTERM",
     .colour = ColourMode::Palette256},
    {.name = "foot",
     .version = "foot(",
     .term = "foot",
     .colour = ColourMode::TrueColour,
     .termColour = ColourMode::Palette256},
    {.name = "iTerm2", .version = "iTerm2 ", .colour = ColourMode::TrueColour},
    {.name = "tmux",
     .version = "tmux ",
     .term = "tmux",
     .colour = ColourMode::Palette256,
     .termColour = ColourMode::Palette256,
     .multiplexer = true,
     .utf8AsLocale = true,
     .bceFromMajor = 3,
     .bceFromMinor = 3},
    {.name = "GNU screen", .term = "screen", .multiplexer = true},
    // It names no version: anything that does is not it. TERM=linux alone
    // is also what a terminal set up for it by mistake, or ssh from it, says.
    {.name = "the Linux console",
     .term = "linux",
     .brightBackgroundAsBlock = true,
     .primary = "[?6c",
     .linuxConsole = true},
};

// What the decision relies on: each terminal can be named by something.
constexpr bool eachTerminalNamed() {
    for (const KnownTerminal& k : kKnownTerminals)
        if (k.version.empty() && k.mark.empty() && k.term.empty() && !k.ownType) return false;
    return true;
}
static_assert(eachTerminalNamed());

}  // namespace rt::term
