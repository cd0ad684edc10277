// The two ways of getting a frame to the terminal that the benchmarks
// compare: our presenter and the ncurses peer, behind one interface; and
// the terminals they are compared on.
#pragma once

#include <memory>
#include <string>

#include "rt/internal/device.h"
#include "rt/screen.h"
#include "rt/internal/terminal_output.h"
#include "support/vt_model.h"

namespace bench {

// A terminal as each side sees it. Ours gets what the start-up queries find
// there; ncurses takes terminfo's word for TERM, so its output is checked on
// a terminal that does what terminfo says (a repeat it trusts is honoured).
struct TerminalSetup {
    const char* name;  // for the results
    const char* term;  // TERM, which ncurses reads terminfo for
    rt::term::Capabilities ours;
    testing_support::VtProfile terminal;     // how the terminal draws: ours is checked on it
    testing_support::VtProfile asTerminfo;   // what terminfo says it does: ncurses is checked on it
    // The colours ncurses is given: the nearest of the 256 of these TERMs;
    // on an eight-colour TERM the ANSI ones, bold and blink making the
    // bright half (as every curses program shows sixteen on the console).
    rt::term::ColourMode ncursesColours = rt::term::ColourMode::Palette256;
};

namespace setups {
namespace profiles = testing_support::profiles;
using rt::term::ColourMode;
// xterm answers the direct-colour test and repeats any character; bce from terminfo.
inline constexpr TerminalSetup kXterm{"xterm", "xterm-256color",
                                      {.colour = ColourMode::TrueColour,
                                       .repeat = true,
                                       .repeatAny = true,
                                       .eraseInBackground = true},
                                      profiles::kXterm, profiles::kXterm};
// A terminal that answers nothing proves no repeat; terminfo still gives 256 colours and bce.
inline constexpr TerminalSetup kNamedXterm{"a terminal named xterm-256color (silent)", "xterm-256color",
                                           {.colour = ColourMode::Palette256, .eraseInBackground = true},
                                           profiles::silent(profiles::kUrxvt), profiles::kXterm};
// tmux repeats only ASCII; it erases in the current background though its entry says not.
inline constexpr TerminalSetup kTmux{"tmux-256color", "tmux-256color",
                                     {.colour = ColourMode::Palette256, .repeat = true, .eraseInBackground = true},
                                     profiles::kTmux, profiles::kTmux};
// GNU screen repeats nothing and erases to the default background.
inline constexpr TerminalSetup kScreen{"screen-256color", "screen-256color",
                                       {.colour = ColourMode::Palette256}, profiles::kScreen,
                                       profiles::kScreen};
// The Linux framebuffer console as it answers (DA1 and the console's
// ioctls, no repeat): its own SGR, bright backgrounds by the blink bit.
inline constexpr TerminalSetup kLinuxConsole{"linux (framebuffer console)", "linux",
                                             {.eraseInBackground = true,
                                              .linuxConsoleSgr = true,
                                              .brightBackgroundByBlink = true},
                                             profiles::kLinuxFramebuffer, profiles::kLinuxFramebuffer,
                                             ColourMode::Ansi16};
// A terminal that answers nothing, where the locale is not UTF-8: no byte
// above 0x7F, lines through the DEC set, the medium shade as #; no repeat
// proven, bce and 256 colours from terminfo. Ours and the floor only: the
// ncurses peer draws in UTF-8. Beside it ours told to trust the repeat of
// ASCII (which terminfo's rep claims), checked on a terminal that does it.
inline constexpr TerminalSetup kSevenBitSilent{
    "a silent terminal that does not decode UTF-8", "xterm-256color",
    {.colour = ColourMode::Palette256, .eraseInBackground = true, .utf8 = false},
    profiles::silent(profiles::latin1(profiles::kUrxvt)), profiles::silent(profiles::latin1(profiles::kUrxvt))};
inline constexpr TerminalSetup kSevenBitTrustingRep{
    "the same, trusting REP", "xterm-256color",
    {.colour = ColourMode::Palette256, .repeat = true, .eraseInBackground = true, .utf8 = false},
    profiles::silent(profiles::latin1(profiles::kXterm)), profiles::silent(profiles::latin1(profiles::kXterm))};
}  // namespace setups

// The setups measured; the first is the headline.
inline constexpr TerminalSetup kSetups[] = {setups::kXterm, setups::kNamedXterm, setups::kTmux, setups::kScreen,
                                            setups::kLinuxConsole};

class Side {
public:
    virtual ~Side() = default;
    // What the application does before it asks for an update: nothing for
    // us (the runtime hands over the finished frame), putting the changed
    // cells into the window for ncurses.
    virtual void prepare(const rt::TextScreen* shown, const rt::TextScreen& next, const rt::CursorState& cursor) = 0;
    // The update: compare, encode, write to the output.
    virtual void update() = 0;
};

std::unique_ptr<Side> makeOurSide(int rows, const TerminalSetup& setup, int outFd);
std::unique_ptr<Side> makeNcursesSide(int rows, const TerminalSetup& setup, int outFd);

}  // namespace bench
