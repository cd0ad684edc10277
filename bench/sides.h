// The two ways of getting a frame to the terminal that the benchmarks
// compare: our presenter and the ncurses peer, behind one interface.
#pragma once

#include <memory>
#include <string>

#include "rt/device.h"
#include "rt/screen.h"
#include "rt/terminal_output.h"

namespace bench {

// What both sides are told about the terminal: xterm-256color, its colours
// for the sixteen colour numbers, and whether it is known to be xterm itself
// (which lets our side repeat any character; ncurses takes terminfo's word).
struct TerminalSetup {
    const char* name;  // for the results
    rt::term::ColourMode colours;
    bool xtermItself;
};

// The setups measured; the first is the headline.
inline constexpr TerminalSetup kSetups[] = {
    {"xterm", rt::term::ColourMode::Palette256, true},
    {"another terminal named xterm-256color", rt::term::ColourMode::Palette256, false},
    {"xterm, 16 ANSI colours", rt::term::ColourMode::Ansi16, true},
};

rt::term::Capabilities ourCapabilities(const TerminalSetup& setup);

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
