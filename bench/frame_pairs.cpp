#include "frame_pairs.h"

#include <map>
#include <stdexcept>

#ifndef HUEBENCH_BENCH_DATA
#error "HUEBENCH_BENCH_DATA names the folder of the recorded sessions"
#endif

namespace bench {

const tools::FrameRecording& session(int rows) {
    static std::map<int, tools::FrameRecording> loaded;
    auto it = loaded.find(rows);
    if (it == loaded.end()) {
        const std::string path =
            std::string(HUEBENCH_BENCH_DATA) + "/session-80x" + std::to_string(rows) + ".frames";
        it = loaded.emplace(rows, tools::loadFrameRecording(path)).first;
        if (it->second.rows != rows || it->second.frames.size() < 2) throw std::runtime_error(path + ": not a session");
    }
    return it->second;
}

int changedCells(const rt::TextScreen& a, const rt::TextScreen& b) {
    int n = 0;
    for (size_t i = 0; i < a.cells().size(); ++i) n += a.cells()[i] == b.cells()[i] ? 0 : 1;
    return n;
}

namespace {

// The first pair of consecutive frames of this kind.
FramePair firstOfKind(const tools::FrameRecording& rec, const std::string& kind, const std::string& name) {
    for (size_t i = 1; i < rec.frames.size(); ++i)
        if (rec.frames[i].kind == kind)
            return {name, rec.frames[i - 1].screen, rec.frames[i].screen, rec.frames[i - 1].cursor,
                    rec.frames[i].cursor};
    throw std::runtime_error("the session has no frame of kind " + kind);
}

bool isDesktop(const rt::TextScreen& s, int r, int c) { return s.at(r, c).ch == s.at(0, 0).ch && s.at(r, c).attr == s.at(0, 0).attr; }

}  // namespace

std::vector<FramePair> kindPairs(int rows) {
    const tools::FrameRecording& rec = session(rows);
    std::vector<FramePair> pairs;
    const auto& first = rec.frames.front();
    pairs.push_back({"nothing changed", first.screen, first.screen, first.cursor, first.cursor});

    FramePair accessKey = firstOfKind(rec, "accesskey", "AccessKey colour");
    // One cell: the first access-key letter that the AccessKey step recolours.
    FramePair one{"one cell", accessKey.from, accessKey.from, accessKey.fromCursor, accessKey.fromCursor};
    for (size_t i = 0; i < one.to.cells().size(); ++i) {
        const rt::Cell was = accessKey.from.cells()[i], now = accessKey.to.cells()[i];
        if (was.ch == now.ch && was.attr != now.attr && was.ch != ' ') {
            one.to.cells()[i] = now;
            break;
        }
    }
    if (changedCells(one.from, one.to) != 1) throw std::runtime_error("no access-key letter changes colour");
    pairs.push_back(one);
    pairs.push_back(accessKey);
    pairs.push_back(firstOfKind(rec, "desktop", "whole desktop"));
    return pairs;
}

int desktopCells(int rows) {
    const rt::TextScreen& s = session(rows).frames.front().screen;
    int n = 0;
    for (int r = 0; r < s.height(); ++r)
        for (int c = 0; c < s.width(); ++c) n += isDesktop(s, r, c) ? 1 : 0;
    return n;
}

std::vector<int> growthCounts(int rows, bool runs) {
    const int total = desktopCells(rows);
    std::vector<int> counts;
    for (int cells = 1; cells < total; cells *= 2) counts.push_back(cells);
    if (runs) counts.push_back(total);
    return counts;
}

FramePair desktopChange(int rows, int cells, bool runs) {
    const auto& first = session(rows).frames.front();
    FramePair p{std::string(runs ? "runs" : "spread"), first.screen, first.screen, first.cursor, first.cursor};
    const int total = desktopCells(rows);
    if (cells < 1 || cells > total) throw std::runtime_error("bad cell count");
    const rt::Cell recoloured{first.screen.at(0, 0).ch, rt::makeAttr(15, 1)};
    int seen = 0, changed = 0;
    for (int r = 0; r < p.to.height() && changed < cells; ++r)
        for (int c = 0; c < p.to.width() && changed < cells; ++c) {
            if (!isDesktop(first.screen, r, c)) continue;
            // Spread: the cell whose share of the desktop reaches the next step.
            const bool pick = runs || static_cast<long>(seen) * cells / total == changed;
            ++seen;
            if (!pick) continue;
            p.to.at(r, c) = recoloured;
            ++changed;
        }
    return p;
}

}  // namespace bench
