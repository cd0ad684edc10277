// Key to frame, start-up and peak memory of the real program, measured from
// outside through a pseudo-terminal, with a minimal ncurses program that
// draws the same first frame as the peer for start-up and memory.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame_pairs.h"
#include "json_writer.h"
#include "pty_child.h"
#include "screen_check.h"
#include "support/vt_model.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kFrameEnd = "\x1b[?2026l";  // every frame of ours ends its synchronized update
constexpr auto kQuiet = 150ms;                          // nothing more for this long: the program waits

// A terminal that is xterm itself (as the byte counts assume); nothing else
// from the caller's environment reaches the program.
const std::vector<std::string> kEnvironment = {"TERM=xterm-256color", "XTERM_VERSION=XTerm(379)", "LANG=C.UTF-8"};

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "huebench-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string path() const { return path_.string(); }
    bool empty() const { return fs::is_empty(path_); }

private:
    fs::path path_;
};

double micros(bench::Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void checkEnding(const bench::PtyChild::Ending& end, const char* who) {
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0)
        throw std::runtime_error(std::string(who) + " did not end with status 0 (wait status " +
                                 std::to_string(end.status) + ")");
}

// What came through the pty must show the frame, as the bytes benchmark
// checks for every frame: neither side may win by drawing less.
void checkShown(const std::string& output, const tools::RecordedFrame& frame, const char* who) {
    testing_support::VtModel vt(frame.screen.height(), rt::kScreenColumns);
    vt.repeatAnyCharacter(true);
    vt.feed(output);
    const std::string diffs = bench::checkScreen(vt, frame.screen, frame.cursor, rt::term::ColourMode::Palette256);
    if (!diffs.empty()) throw std::runtime_error(std::string(who) + " did not show the first frame:\n" + diffs);
}

struct Start {
    double micros;
    long peakRssKb;
};

// Ours: from the fork to the end of the first frame; closed with Alt+F4.
Start startOurs(const std::string& binary, int rows) {
    ScratchDirectory dir;
    bench::PtyChild child({binary}, kEnvironment, dir.path(), rows);
    const auto first = child.readUntil(kFrameEnd, 10s);
    child.readUntilQuiet(kQuiet, first);
    checkShown(child.output(), bench::session(rows).frames.front(), "huebench");
    child.write("\x1b[1;3S");  // Alt+F4, nothing edited: no question
    const auto end = child.wait(10s);
    checkEnding(end, "huebench");
    if (!dir.empty()) throw std::runtime_error("huebench wrote a file without being asked to");
    return {micros(first - child.started()), end.peakRssKb};
}

// The peer draws, then waits for a key: its frame is complete when the
// output stops.
Start startPeer(const std::string& binary, const std::string& frameFile, int rows) {
    ScratchDirectory dir;
    bench::PtyChild child({binary, frameFile}, kEnvironment, dir.path(), rows);
    const auto last = child.readUntilQuiet(kQuiet, child.started());
    if (child.output().size() < static_cast<size_t>(rows) * rt::kScreenColumns)
        throw std::runtime_error("the ncurses peer drew too little");
    checkShown(child.output(), bench::session(rows).frames.front(), "the ncurses peer");
    child.write("q");
    const auto end = child.wait(10s);
    checkEnding(end, "the ncurses peer");
    return {micros(last - child.started()), end.peakRssKb};
}

struct KeyStep {
    const char* kind;
    const char* bytes;
    int times;
};

// Every step changes the screen, so each one ends in a frame.
constexpr KeyStep kKeys[] = {
    {"list", "\x1b[B", 1}, {"list", "\x1b[A", 1}, {"list", "\x1b[B", 1}, {"list", "\x1b[A", 1},
};
constexpr int kListRounds = 25;
constexpr KeyStep kDesktop[] = {
    {"list", "\x1b[B", 3},         // to "Desktop"
    {"focus", "\x1b" "f", 1},      // Alt+F: the text-colour swatches
    {"desktop", "\x1b[C", 32},     // Right: every desktop cell changes colour; twice round
    {"focus", "\x1b" "b", 1},      // Alt+B: the background swatches
    {"desktop", "\x1b[C", 32},
};

void measureKeys(bench::JsonWriter& json, const std::string& binary, int rows) {
    ScratchDirectory dir;
    bench::PtyChild child({binary}, kEnvironment, dir.path(), rows);
    const auto first = child.readUntil(kFrameEnd, 10s);
    child.readUntilQuiet(kQuiet, first);
    json.beginArray("keys");
    auto step = [&](const KeyStep& s) {
        for (int i = 0; i < s.times; ++i) {
            const auto cpuBefore = child.cpuTime();
            const auto sent = child.write(s.bytes);
            const auto shown = child.readUntil(kFrameEnd, 5s);
            child.readUntilQuiet(5ms, shown);  // the program is back waiting
            const auto cpu = child.cpuTime() - cpuBefore;
            json.beginObject()
                .value("kind", s.kind)
                .value("micros", micros(shown - sent))
                .value("cpuMicros", std::chrono::duration<double, std::micro>(cpu).count())
                .endObject();
        }
    };
    for (int round = 0; round < kListRounds; ++round)
        for (const KeyStep& s : kKeys) step(s);
    for (const KeyStep& s : kDesktop) step(s);
    json.endArray();
    child.write("\x1b[1;3S");  // Alt+F4: the save question, since colours changed
    child.readUntil(kFrameEnd, 5s);
    child.readUntilQuiet(kQuiet, bench::Clock::now());
    child.write("n");  // No: end without saving
    const auto end = child.wait(10s);
    checkEnding(end, "huebench");
    if (!dir.empty()) throw std::runtime_error("huebench saved although told not to");
    json.value("peakRssKb", end.peakRssKb);
}

int usage() {
    std::cerr << "usage: huebench-bench-pty HUEBENCH FIRST_FRAME_PEER [RUNS]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return usage();
    const std::string huebench = fs::absolute(argv[1]).string(), peer = fs::absolute(argv[2]).string();
    const int runs = argc == 4 ? std::atoi(argv[3]) : 20;
    if (runs < 1) return usage();
    try {
        ScratchDirectory frames;
        bench::JsonWriter json;
        json.beginObject().beginArray("modes");
        for (int rows : {25, 50}) {
            // The peer's frame: the session's first, in a file of its own.
            tools::FrameRecording first;
            first.rows = rows;
            first.frames.push_back(bench::session(rows).frames.front());
            const std::string frameFile = frames.path() + "/first-80x" + std::to_string(rows) + ".frames";
            tools::saveFrameRecording(frameFile, first);

            json.beginObject().value("rows", rows).beginArray("starts");
            for (int i = 0; i < runs; ++i) {  // taking turns, so that both see the same machine
                const Start ours = startOurs(huebench, rows);
                const Start theirs = startPeer(peer, frameFile, rows);
                json.beginObject()
                    .value("oursMicros", ours.micros)
                    .value("oursPeakRssKb", ours.peakRssKb)
                    .value("peerMicros", theirs.micros)
                    .value("peerPeakRssKb", theirs.peakRssKb)
                    .endObject();
            }
            json.endArray();
            measureKeys(json, huebench, rows);
            json.endObject();
        }
        json.endArray().endObject();
        std::cout << json.text();
    } catch (const std::exception& e) {
        std::cerr << "huebench-bench-pty: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
