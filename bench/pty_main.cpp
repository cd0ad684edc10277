// Key to frame, start-up and peak memory of the real program, measured from
// outside through a pseudo-terminal whose other end answers the start-up
// queries as xterm does, as tmux does, as xterm does but late, or not at
// all; with a minimal
// ncurses program that draws the same first frame as the peer for start-up
// and memory.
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
namespace profiles = testing_support::profiles;

constexpr auto kQuiet = 150ms;    // nothing more for this long: the program waits (longer than any wait for answers)
constexpr auto kKeyQuiet = 30ms;  // the same after a key
// A late terminal answers this long after the queries: after the program's
// wait for the first frame, well inside the second in which answers count.
constexpr auto kLateBy = 80ms;

// The terminal on the other end of the pty: what it answers and how it
// draws. Nothing else from the caller's environment reaches the programs.
struct PtySetup {
    const char* name;
    std::vector<std::string> environment;
    testing_support::VtProfile terminal;  // ours is checked on it
    testing_support::VtProfile asTerminfo;  // the ncurses program is checked on it (it takes terminfo's word)
    std::chrono::milliseconds answerDelay{0};
};

const PtySetup kPtySetups[] = {
    {"xterm", {"TERM=xterm-256color", "XTERM_VERSION=XTerm(379)", "LANG=C.UTF-8"}, profiles::kXterm, profiles::kXterm},
    // tmux started from xterm keeps XTERM_VERSION.
    {"tmux",
     {"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0", "XTERM_VERSION=XTerm(379)", "LANG=C.UTF-8"},
     profiles::kTmux,
     profiles::kTmux},
    {"silent", {"TERM=xterm-256color", "LANG=C.UTF-8"}, profiles::silent(profiles::kUrxvt),
     profiles::silent(profiles::kXterm)},
    {"late", {"TERM=xterm-256color", "XTERM_VERSION=XTerm(379)", "LANG=C.UTF-8"}, profiles::kXterm, profiles::kXterm,
     kLateBy},
};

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

// A program on a pty with a fake terminal answering it.
struct Watched {
    Watched(const std::vector<std::string>& argv, const std::string& dir, int rows, const PtySetup& setup,
            const testing_support::VtProfile& profile)
        : child(argv, setup.environment, dir, rows), terminal(rows, rt::kScreenColumns, profile) {
        child.answerWith([this](std::string_view bytes) {
            terminal.feed(bytes);
            return terminal.takeAnswers();
        });
        child.answerAfter(setup.answerDelay);
    }
    bench::PtyChild child;
    testing_support::VtModel terminal;
};

// What came through the pty must show the frame, as the bytes benchmark
// checks for every frame: neither side may win by drawing less. Either
// program picks its colours; all of the frame must be in one of the modes.
const char* checkShown(const testing_support::VtModel& vt, const tools::RecordedFrame& frame, const char* who) {
    using rt::term::ColourMode;
    const std::pair<ColourMode, const char*> modes[] = {
        {ColourMode::TrueColour, "24-bit"}, {ColourMode::Palette256, "256"}, {ColourMode::Ansi16, "16"}};
    std::string diffs;
    for (const auto& [mode, name] : modes) {
        diffs = bench::checkScreen(vt, frame.screen, frame.cursor, mode);
        if (diffs.empty()) return name;
    }
    throw std::runtime_error(std::string(who) + " did not show the first frame (in 16 colours):\n" + diffs);
}

struct Start {
    double micros;  // to the last byte of the first frame
    long peakRssKb;
    const char* colours;  // of the first frame
    size_t frameBytes = 0;  // ours: the first frame, after the queries
    // Late answers: the screen they leave and the repaint they cost.
    const char* finalColours = nullptr;
    double answeredMicros = 0;  // from the fork to the answers' write
    size_t repaintBytes = 0;
    double repaintMicros = 0;   // from the answers' write to the last byte after them
};

// The queries end with DA1; what follows is the frame.
size_t afterQueries(const std::string& output) {
    const size_t at = output.find("\x1b[c");
    if (at == std::string::npos) throw std::runtime_error("huebench sent no DA1 query");
    return at + 3;
}

// Ours: from the fork to the last byte of the first frame, the answers
// included; closed with Alt+F4. Where the answers come late, the first
// frame is what came before them, checked on a model fed only that much.
Start startOurs(const std::string& binary, int rows, const PtySetup& setup) {
    ScratchDirectory dir;
    Watched w({binary}, dir.path(), rows, setup, setup.terminal);
    const auto last = w.child.readUntilQuiet(kQuiet, w.child.started());
    const tools::RecordedFrame& frame = bench::session(rows).frames.front();
    const std::string& out = w.child.output();
    const size_t queries = afterQueries(out);
    Start s{micros(last - w.child.started()), 0, nullptr};
    if (setup.answerDelay.count() == 0) {
        s.colours = checkShown(w.terminal, frame, "huebench");
        s.frameBytes = out.size() - queries;
    } else {
        const auto& held = w.child.heldAnswers();
        if (held.empty()) throw std::runtime_error("the late terminal never answered");
        const auto& answered = held.front();
        testing_support::VtModel before(rows, rt::kScreenColumns, setup.terminal);
        before.feed(std::string_view(out).substr(0, answered.outputBefore));
        s.colours = checkShown(before, frame, "huebench, before the late answers,");
        s.micros = micros(answered.lastPieceBefore - w.child.started());
        s.frameBytes = answered.outputBefore - queries;
        s.answeredMicros = micros(answered.sent - w.child.started());
        s.repaintBytes = out.size() - answered.outputBefore;
        if (s.repaintBytes) s.repaintMicros = micros(last - answered.sent);
        s.finalColours = checkShown(w.terminal, frame, "huebench, after the late answers,");
    }
    w.child.write("\x1b[1;3S");  // Alt+F4, nothing edited: no question
    const auto end = w.child.wait(10s);
    checkEnding(end, "huebench");
    if (!dir.empty()) throw std::runtime_error("huebench wrote a file without being asked to");
    s.peakRssKb = end.peakRssKb;
    return s;
}

// The peer draws, then waits for a key: its frame is complete when the
// output stops.
Start startPeer(const std::string& binary, const std::string& frameFile, int rows, const PtySetup& setup) {
    ScratchDirectory dir;
    Watched w({binary, frameFile}, dir.path(), rows, setup, setup.asTerminfo);
    const auto last = w.child.readUntilQuiet(kQuiet, w.child.started());
    if (w.child.output().size() < static_cast<size_t>(rows) * rt::kScreenColumns)
        throw std::runtime_error("the ncurses peer drew too little");
    const char* colours = checkShown(w.terminal, bench::session(rows).frames.front(), "the ncurses peer");
    w.child.write("q");
    const auto end = w.child.wait(10s);
    checkEnding(end, "the ncurses peer");
    return {micros(last - w.child.started()), end.peakRssKb, colours};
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

void measureKeys(bench::JsonWriter& json, const std::string& binary, int rows, const PtySetup& setup) {
    ScratchDirectory dir;
    Watched w({binary}, dir.path(), rows, setup, setup.terminal);
    w.child.readUntilQuiet(kQuiet, w.child.started());
    json.beginArray("keys");
    auto step = [&](const KeyStep& s) {
        for (int i = 0; i < s.times; ++i) {
            const auto cpuBefore = w.child.cpuTime();
            const size_t before = w.child.output().size();
            const auto sent = w.child.write(s.bytes);
            const auto shown = w.child.readUntilQuiet(kKeyQuiet, sent);
            if (w.child.output().size() == before) throw std::runtime_error(std::string("no frame after a ") + s.kind + " key");
            const auto cpu = w.child.cpuTime() - cpuBefore;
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
    w.child.write("\x1b[1;3S");  // Alt+F4: the save question, since colours changed
    w.child.readUntilQuiet(kQuiet, bench::Clock::now());
    w.child.write("n");  // No: end without saving
    const auto end = w.child.wait(10s);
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

            json.beginObject().value("rows", rows).beginArray("setups");
            for (const PtySetup& setup : kPtySetups) {
                json.beginObject().value("setup", setup.name);
                if (setup.answerDelay.count()) json.value("answerDelayMs", static_cast<long>(setup.answerDelay.count()));
                json.beginArray("starts");
                for (int i = 0; i < runs; ++i) {  // taking turns, so that both see the same machine
                    const Start ours = startOurs(huebench, rows, setup);
                    const Start theirs = startPeer(peer, frameFile, rows, setup);
                    json.beginObject()
                        .value("oursMicros", ours.micros)
                        .value("oursPeakRssKb", ours.peakRssKb)
                        .value("oursColours", ours.colours)
                        .value("oursFrameBytes", static_cast<long>(ours.frameBytes));
                    if (ours.finalColours)
                        json.value("oursAnsweredMicros", ours.answeredMicros)
                            .value("oursRepaintBytes", static_cast<long>(ours.repaintBytes))
                            .value("oursRepaintMicros", ours.repaintMicros)
                            .value("oursFinalColours", ours.finalColours);
                    json.value("peerMicros", theirs.micros)
                        .value("peerPeakRssKb", theirs.peakRssKb)
                        .value("peerColours", theirs.colours)
                        .endObject();
                }
                json.endArray().endObject();
            }
            json.endArray();
            measureKeys(json, huebench, rows, kPtySetups[0]);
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
