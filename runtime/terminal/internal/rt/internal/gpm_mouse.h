// The mouse on the Linux console, which gets pointer events only from its
// mouse daemon, gpm: the connection through gpm's client library, and gpm's
// reports turned into the events xterm's mouse reports give.
#pragma once

#include <vector>

#include "rt/input.h"

namespace rt::term {

// One gpm report, as much of it as the mapping reads. The numbers are
// gpm's own (its event types and button bits, 1-based cells, the
// console's shift state as modifiers).
struct GpmReport {
    static constexpr int kMove = 1, kDrag = 2, kDown = 4, kUp = 8;
    static constexpr int kRight = 1, kMiddle = 2, kLeft = 4;
    int type = 0;
    int buttons = 0;  // on a press, every button held; on a release, the ones let go
    int x = 0, y = 0;
    int wheel = 0;  // the vertical wheel: above 0 rolled away from the user
    int modifiers = 0;
};

// As xterm reports with button and drag tracking on: a press and a release
// of each button, a drag with the button held, the wheel as its own
// events, and no moves while no button is down.
class GpmTranslator {
public:
    void translate(const GpmReport& report, std::vector<MouseEvent>& out);
    void reset() { held_ = 0; }

private:
    int held_ = 0;  // the buttons down, as the last reports left them
};

class GpmMouse {
public:
    GpmMouse() = default;
    ~GpmMouse() { close(); }
    GpmMouse(const GpmMouse&) = delete;
    GpmMouse& operator=(const GpmMouse&) = delete;

    // Connects for the console on standard input where a gpm daemon runs;
    // elsewhere (no daemon, no library, a TERM the library would take for
    // xterm's) it quietly stays closed and the program has the keyboard alone.
    bool open();
    void close();
    int fd() const { return fd_; }
    // What the daemon sent, as mouse events in console cells (0-based);
    // closes the connection where the daemon went away.
    void read(std::vector<MouseEvent>& out);

private:
    int fd_ = -1;
    GpmTranslator translator_;
};

}  // namespace rt::term
