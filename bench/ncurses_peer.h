// The peer: ncurses drawing the same frames to a terminal of the given TERM
// with the same sixteen colours, its output in a pipe.
// Only the bench links ncurses.
#pragma once

#include <cstdio>

#include "rt/internal/device.h"
#include "rt/screen.h"
#include "rt/internal/terminal_output.h"

struct screen;

namespace bench {

class NcursesPeer {
public:
    // `colours` picks what the sixteen colour numbers become: the nearest
    // fixed colours of the 256 (as our side sends on xterm-256color) or the
    // sixteen ANSI colours; where the TERM has only eight, those with bold
    // for a bright text colour and blink for a bright background. Output
    // goes to `outFd`.
    NcursesPeer(int rows, const char* term, rt::term::ColourMode colours, int outFd);
    ~NcursesPeer();
    NcursesPeer(const NcursesPeer&) = delete;
    NcursesPeer& operator=(const NcursesPeer&) = delete;

    // What an application does before it refreshes: puts the cells that
    // differ from `shown` (all of them when null) into the window.
    void draw(const rt::TextScreen* shown, const rt::TextScreen& next, const rt::CursorState& cursor);
    // The update itself: ncurses compares and writes.
    void refresh();

private:
    void putRun(int row, int from, int to, const rt::TextScreen& next);

    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    struct screen* screen_ = nullptr;
    int cursorShown_ = -1;
    bool eightColours_ = false;
};

// Sets the locale ncurses needs for UTF-8 output; once per process.
void useUtf8Locale();

}  // namespace bench
