// Both sides' output, decoded by the tests' VT model, must show the frame:
// every character and background, and the text colour of every cell that
// shows a character (a blank's text colour cannot be seen, and erasing
// leaves it at the terminal's default; a full block looks like a blank on
// its colour).
#pragma once

#include <string>

#include "rt/internal/device.h"
#include "rt/screen.h"
#include "rt/internal/terminal_output.h"
#include "support/vt_model.h"

namespace bench {

// Empty when the model shows `frame` and the cursor as `cursor` says;
// otherwise the first differences, one a line.
std::string checkScreen(const testing_support::VtModel& vt, const rt::TextScreen& frame, const rt::CursorState& cursor,
                        rt::term::ColourMode mode);

}  // namespace bench
