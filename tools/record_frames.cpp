// Records the frames of a realistic session of the real program (through
// the headless driver) for the benchmarks: one frame after each step.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "rt/internal/headless.h"
#include "rt/program.h"
#include "shell/huebench_form.h"
#include "tools/frame_recording.h"
#include "tools/key_script.h"
#include "tools/scratch_directory.h"

namespace {

struct Step {
    const char* kind;
    const char* keys;
    int times;
};

// What a user does in a few minutes with the dialog: walks the element
// list, runs the swatches through every colour for an element that
// touches a handful of cells (AccessKey) and for one that touches every
// desktop cell (Desktop), tries the other elements, the check boxes, every
// wallpaper, Tab around, and opens and closes the save question.
constexpr Step kSession[] = {
    {"list", "Down", 9},        {"list", "Up", 9},          {"list", "Up", 1},  // at the top: nothing moves
    {"focus", "A-f", 1},        {"accesskey", "Right", 16}, {"accesskey", "Down", 2},
    {"accesskey", "Left", 3},   {"accesskey", "Right", 3},  {"swatch", "x", 1},  // not an arrow: nothing
    {"focus", "A-e", 1},        {"list", "Down", 2},        {"focus", "A-f", 1},
    {"colour", "Right", 6},     {"colour", "Left", 6},      {"focus", "A-e", 1},
    {"list", "Down", 1},        {"focus", "A-f", 1},        {"desktop", "Right", 16},
    {"desktop", "Down", 2},     {"focus", "A-b", 1},        {"desktop", "Right", 16},
    {"desktop", "Up", 2},       {"box", "A-t", 2},          {"box", "A-s", 2},
    {"focus", "A-w", 1},        {"pattern", "Down", 4},     {"picture", "Down", 3},
    {"picture", "Up", 2},       {"pattern", "Up", 5},       {"focus", "A-e", 1},
    {"list", "Down", 2},        {"focus", "A-f", 1},        {"colour", "Right", 3},  // menus: not on the screen
    {"focus", "A-e", 1},        {"list", "Down", 2},        {"focus", "A-f", 1},
    {"colour", "Right", 4},     {"focus", "A-b", 1},        {"colour", "Right", 4},  // scroll bars
    {"focus", "A-e", 1},        {"list", "Down", 1},        {"focus", "A-f", 1},
    {"colour", "Right", 4},     {"focus", "A-b", 1},        {"colour", "Left", 4},  // title bar
    {"focus", "A-e", 1},        {"list", "Down", 1},        {"focus", "A-f", 1},
    {"dialog", "Right", 3},     {"focus", "A-b", 1},        {"dialog", "Right", 3},  // the dialog's own colours
    {"focus", "Tab", 8},        {"focus", "S-Tab", 4},      {"default", "A-d", 1},
    {"question", "A-F4", 1},    {"question", "Tab", 2},     {"question", "Esc", 1},
    {"focus", "A-e", 1},        {"list", "PgDn", 1},        {"list", "Home", 1},
    {"question", "A-F4", 1},    {"question", "Right", 2},   {"question", "Esc", 1},
    {"focus", "A-e", 1},        {"list", "End", 1},         {"list", "Up", 6},
    {"list", "Home", 1},
};

tools::FrameRecording record(int rows) {
    tools::ScratchCurrentDirectory scratch("huebench-record");  // no settings file of the user's is read or written
    rt::HeadlessSession session([] { rt::Start(shell::frmHuebench); }, rows);
    tools::FrameRecording rec;
    rec.rows = rows;
    auto keep = [&](const char* kind, const std::string& keys) {
        rt::CursorState cursor = session.cursor();
        if (!cursor.visible) cursor = {};
        const bool same = !rec.frames.empty() && rec.frames.back().screen == session.screen() &&
                          rec.frames.back().cursor == cursor;
        rec.frames.push_back({same ? "unchanged" : kind, keys, session.screen(), cursor});
    };
    keep("start", "");
    for (const Step& s : kSession)
        for (int i = 0; i < s.times; ++i) {
            for (const auto& ev : tools::parseKeyScript(s.keys)) session.send(ev);
            if (session.finished()) throw std::runtime_error(std::string("the program ended at ") + s.keys);
            keep(s.kind, s.keys);
        }
    return rec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "25" && std::string(argv[1]) != "43" && std::string(argv[1]) != "50")) {
        std::cerr << "usage: huebench-record-frames 25|43|50 OUT.frames\n";
        return 2;
    }
    try {
        const std::string out = std::filesystem::absolute(argv[2]).string();
        const tools::FrameRecording rec = record(std::atoi(argv[1]));
        tools::saveFrameRecording(out, rec);
        std::cout << out << ": " << rec.frames.size() << " frames\n";
    } catch (const std::exception& e) {
        std::cerr << "huebench-record-frames: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
