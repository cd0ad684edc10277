// Recorded frame sequences: the frames a session presented, as a text file
// that the benchmarks read back. Each frame lists only the rows that differ
// from the frame before it; a row is a list of cells "CCAA" (character and
// attribute in hex), "CCAA*N" for N equal cells in a row.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rt/internal/device.h"
#include "rt/screen.h"

namespace tools {

struct RecordingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RecordedFrame {
    std::string kind;  // what the step does, one word ("list", "desktop", ...)
    std::string keys;  // the key script that led to it, no newlines
    rt::TextScreen screen{rt::kScreenColumns, 25};
    rt::CursorState cursor;
};

struct FrameRecording {
    int rows = 25;
    std::vector<RecordedFrame> frames;
};

std::string writeFrameRecording(const FrameRecording& recording);
// Throws RecordingError naming the line it cannot read.
FrameRecording readFrameRecording(std::string_view text);

FrameRecording loadFrameRecording(const std::string& path);
void saveFrameRecording(const std::string& path, const FrameRecording& recording);

}  // namespace tools
