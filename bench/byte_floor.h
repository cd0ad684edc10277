// The floor a frame's bytes are measured against: what the change costs at
// the least on a terminal that can do what `caps` says.
#pragma once

#include <cstddef>

#include "rt/screen.h"
#include "rt/internal/terminal_output.h"

namespace bench {

// The characters of the changed cells (each run of equal cells at the cost
// of its cheapest form: printed, repeated where the terminal repeats it,
// erased where it erases in the current background), the colour changes
// between them, and the cheapest of the usual moves to each run of changed
// cells (relative, absolute, down a row, or printing the cells in between).
// Not counted: a synchronized update, showing, hiding or placing the text
// cursor. Like the terminal, it remembers the colours and the position
// that the frame before left.
class ByteFloor {
public:
    explicit ByteFloor(const rt::term::Capabilities& caps) : caps_(caps) {}
    size_t next(const rt::TextScreen& shown, const rt::TextScreen& next);

private:
    rt::term::Capabilities caps_;
    rt::term::Presenter::LookColour fore_, back_;
    int row_ = -1, col_ = -1;
};

}  // namespace bench
