// The frame the minimal ncurses program draws, in the few hundred bytes of
// text it reads: its size and cursor, the colour pairs it uses (the 256
// colours nearest the sixteen), then each row as runs of one character in
// one pair.
#pragma once

#include <string>

#include "tools/frame_recording.h"

namespace bench {

std::string firstFrameFile(const tools::RecordedFrame& frame);

}  // namespace bench
