// Bytes per frame, ours against ncurses: the recorded sessions and made-up
// desktop changes through both sides into a pipe, every byte counted, every
// frame decoded by the VT model and checked against what it should show.
#include <algorithm>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "byte_floor.h"
#include "rt/cp437.h"
#include "frame_pairs.h"
#include "json_writer.h"
#include "ncurses_peer.h"
#include "pipe_capture.h"
#include "screen_check.h"
#include "sides.h"
#include "support/vt_model.h"

namespace {

using bench::TerminalSetup;

// ncurses switches to the alternate screen with its first update; our
// terminal does that once when it takes the tty, outside the presenter.
constexpr std::string_view kNcursesAlternateScreen = "\x1b[?1049h\x1b[22;0;0t";

// One side presenting frames into a pipe, decoded by a VT model.
class Measured {
public:
    Measured(bool ours, int rows, const TerminalSetup& setup)
        : name_(ours ? "ours" : "ncurses"), mode_(ours ? setup.ours.colour : setup.ncursesColours),
          vt_(rows, rt::kScreenColumns, ours ? setup.terminal : setup.asTerminfo),
          side_(ours ? bench::makeOurSide(rows, setup, pipe_.writeFd())
                     : bench::makeNcursesSide(rows, setup, pipe_.writeFd())),
          ours_(ours) {
        vt_.feed(pipe_.drain());
    }

    // The bytes this frame cost; throws when the terminal would not show it.
    size_t present(const rt::TextScreen* shown, const rt::TextScreen& next, const rt::CursorState& cursor,
                   const std::string& where) {
        side_->prepare(shown, next, cursor);
        side_->update();
        std::string bytes = pipe_.drain();
        vt_.feed(bytes);
        std::string diffs = bench::checkScreen(vt_, next, cursor, mode_);
        if (vt_.repeatsIgnored() > 0) diffs += "a repeat the terminal ignores\n";
        if (!diffs.empty()) throw std::runtime_error(name_ + " at " + where + ":\n" + diffs);
        if (!shown && !ours_ && bytes.substr(0, kNcursesAlternateScreen.size()) == kNcursesAlternateScreen)
            return bytes.size() - kNcursesAlternateScreen.size();
        return bytes.size();
    }

private:
    std::string name_;
    rt::term::ColourMode mode_;
    testing_support::VtModel vt_;
    bench::PipeCapture pipe_;
    std::unique_ptr<bench::Side> side_;
    bool ours_;
};

// Ours, the floor and the ncurses peer frame by frame; without the peer (for
// a terminal it cannot draw for) the frame's medium shades instead.
void measureSession(bench::JsonWriter& json, const TerminalSetup& setup, int rows, bool withNcurses = true) {
    const tools::FrameRecording& rec = bench::session(rows);
    Measured ours(true, rows, setup);
    std::optional<Measured> theirs;
    if (withNcurses) theirs.emplace(false, rows, setup);
    json.beginObject().value("setup", setup.name).value("rows", rows).beginArray("frames");
    const rt::TextScreen* shown = nullptr;
    bench::ByteFloor floor(setup.ours);
    const rt::TextScreen blank(rt::kScreenColumns, rows);
    for (size_t i = 0; i < rec.frames.size(); ++i) {
        const auto& f = rec.frames[i];
        const std::string where = std::string(setup.name) + ", 80x" + std::to_string(rows) + ", frame " +
                                  std::to_string(i) + " (" + f.kind + " " + f.keys + ")";
        json.beginObject().value("kind", f.kind).value("keys", f.keys);
        if (theirs) json.value("changed", shown ? bench::changedCells(*shown, f.screen) : rows * rt::kScreenColumns);
        json.value("floor", static_cast<long>(floor.next(shown ? *shown : blank, f.screen)))
            .value("ours", static_cast<long>(ours.present(shown, f.screen, f.cursor, where)));
        if (theirs)
            json.value("ncurses", static_cast<long>(theirs->present(shown, f.screen, f.cursor, where)));
        else
            json.value("mediumShades", static_cast<long>(std::count_if(f.screen.cells().begin(), f.screen.cells().end(),
                                                                       [](rt::Cell c) { return c.ch == rt::cp437::kMediumShade; })));
        json.endObject();
        shown = &f.screen;
    }
    json.endArray().endObject();
}

// Bytes for one change from the first frame, both sides starting from it.
void measureChange(bench::JsonWriter& json, const TerminalSetup& setup, const bench::FramePair& p, int rows,
                   long cells) {
    Measured ours(true, rows, setup), theirs(false, rows, setup);
    ours.present(nullptr, p.from, p.fromCursor, "the first frame");
    theirs.present(nullptr, p.from, p.fromCursor, "the first frame");
    const std::string where = p.kind + " change of " + std::to_string(cells) + " cells";
    json.beginObject()
        .value("rows", rows)
        .value("shape", p.kind)
        .value("cells", cells)
        .value("ours", static_cast<long>(ours.present(&p.from, p.to, p.toCursor, where)))
        .value("ncurses", static_cast<long>(theirs.present(&p.from, p.to, p.toCursor, where)))
        .endObject();
}

}  // namespace

int main() {
    try {
        bench::useUtf8Locale();
        bench::JsonWriter json;
        json.beginObject().beginArray("sessions");
        for (const TerminalSetup& setup : bench::kSetups)
            for (int rows : bench::kTextModes) measureSession(json, setup, rows);
        json.endArray();

        json.beginArray("sevenBit");
        for (const TerminalSetup& setup : {bench::setups::kSevenBitSilent, bench::setups::kSevenBitTrustingRep})
            for (int rows : bench::kTextModes) measureSession(json, setup, rows, false);
        json.endArray();

        // How the cost grows with the cells changed, at each text mode.
        json.beginArray("growth");
        for (int rows : bench::kTextModes)
            for (bool runs : {true, false})
                for (int cells : bench::growthCounts(rows, runs))
                    measureChange(json, bench::kSetups[0], bench::desktopChange(rows, cells, runs), rows, cells);
        json.endArray().endObject();
        std::cout << json.text();
    } catch (const std::exception& e) {
        std::cerr << "huebench-bench-bytes: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
