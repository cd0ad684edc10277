// The frames the benchmarks feed to both sides: the recorded sessions, the
// pairs of frames that stand for each kind of change, and made-up changes
// of a chosen number of cells.
#pragma once

#include <string>
#include <vector>

#include "rt/internal/device.h"
#include "rt/screen.h"
#include "tools/frame_recording.h"

namespace bench {

inline constexpr int kTextModes[] = {25, 43, 50};

// The recorded session at this many rows (bench/data).
const tools::FrameRecording& session(int rows);

struct FramePair {
    std::string kind;
    rt::TextScreen from{rt::kScreenColumns, 25}, to{rt::kScreenColumns, 25};
    rt::CursorState fromCursor, toCursor;
};

int changedCells(const rt::TextScreen& a, const rt::TextScreen& b);

// The frame kinds timed: nothing changed, one cell (an access-key letter
// changing colour), the AccessKey colour (the letters, the sample and the
// swatch marks), the whole desktop changing colour; all taken from the
// recorded session.
std::vector<FramePair> kindPairs(int rows);

// The first frame with `cells` of its desktop cells given another colour:
// the first ones in reading order (`runs`), or spread evenly.
FramePair desktopChange(int rows, int cells, bool runs);
// How many desktop cells the first frame has.
int desktopCells(int rows);
// The cell counts measured: powers of two, and the whole desktop for runs
// (spread over the whole desktop, a change is one run again).
std::vector<int> growthCounts(int rows, bool runs);

}  // namespace bench
