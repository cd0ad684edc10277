// Start-up, key to frame and peak memory of the real program, measured from
// outside through a pseudo-terminal whose other end answers the start-up
// queries as xterm does (at once, or 2 ms later), as tmux does, as xterm
// does but after the wait, or not at all; with a minimal ncurses program
// that draws the same first frame as the peer for start-up and memory.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "first_frame_file.h"
#include "frame_pairs.h"
#include "json_writer.h"
#include "pty_child.h"
#include "screen_check.h"
#include "support/vt_model.h"
#include "tools/scratch_directory.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace profiles = testing_support::profiles;

constexpr auto kQuiet = 150ms;    // nothing more for this long: the program waits (longer than any wait for answers)
constexpr auto kKeyQuiet = 30ms;  // the same after a key
// A late terminal answers this long after the queries: after the program's
// wait for the first frame, well inside the second in which answers count.
constexpr auto kLateBy = 80ms;
// A distant one answers within the wait, but no sooner than a terminal at
// the end of a slow link or a busy display would.
constexpr auto kDistantBy = 2ms;

// The terminal on the other end of the pty: what it answers and how it
// draws. Nothing else from the caller's environment reaches the programs.
struct PtySetup {
    const char* name;
    std::vector<std::string> environment;
    testing_support::VtProfile terminal;  // ours is checked on it
    testing_support::VtProfile asTerminfo;  // the ncurses program is checked on it (it takes terminfo's word)
    std::chrono::milliseconds answerDelay{0};
    bool late = false;  // the answers come after the first frame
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
    {"distant", {"TERM=xterm-256color", "XTERM_VERSION=XTerm(379)", "LANG=C.UTF-8"}, profiles::kXterm,
     profiles::kXterm, kDistantBy},
    {"late", {"TERM=xterm-256color", "XTERM_VERSION=XTerm(379)", "LANG=C.UTF-8"}, profiles::kXterm, profiles::kXterm,
     kLateBy, true},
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

using rt::term::ColourMode;
constexpr std::pair<ColourMode, const char*> kColourModes[] = {
    {ColourMode::TrueColour, "24-bit"}, {ColourMode::Palette256, "256"}, {ColourMode::Ansi16, "16"}};

// The colours in which the model shows the whole frame exactly, or null.
// Either program picks its colours; all of the frame must be in one mode.
const char* shownIn(const testing_support::VtModel& vt, const tools::RecordedFrame& frame) {
    for (const auto& [mode, name] : kColourModes)
        if (bench::checkScreen(vt, frame.screen, frame.cursor, mode).empty()) return name;
    return nullptr;
}

// What came through the pty must show the frame, as the bytes benchmark
// checks for every frame: neither side may win by drawing less.
const char* checkShown(const testing_support::VtModel& vt, const tools::RecordedFrame& frame, const char* who) {
    if (const char* name = shownIn(vt, frame)) return name;
    throw std::runtime_error(std::string(who) + " did not show the first frame (in 16 colours):\n" +
                             bench::checkScreen(vt, frame.screen, frame.cursor, ColourMode::Ansi16));
}

// One start, timed from the child's execve. The output is replayed piece
// by piece on a fresh model afterwards: the first frame is complete with
// the piece after which the screen shows it, so that nothing the program
// sends before it (queries of any number) or after it (mode changes)
// moves the figure, and a repaint in other colours is seen as one.
struct Start {
    double micros = 0;           // to the last byte of the first frame, in the colours it keeps
    double firstByteMicros = 0;  // to the first byte of output
    double lastByteMicros = 0;   // to the last byte before the program went quiet
    double answeredMicros = 0;   // to the fake terminal's first answer (ours)
    double cpuMicros = 0;        // the program's CPU time by then
    long peakRssKb = 0;
    const char* colours = nullptr;  // of the first frame
    size_t frameBytes = 0;  // the first frame, after the queries
    size_t bytesAfter = 0;  // after the first frame
    // Late answers: the screen they leave and the repaint they cost.
    const char* finalColours = nullptr;
    size_t repaintBytes = 0;
    double repaintMicros = 0;  // from the answers' write to the last byte after them
    double exitMicros = 0;     // from the closing key to the program's end
};

// The piece of output after which the model, fed from the start, first shows
// the frame (in `colours` if given); npos when it never does.
size_t pieceShowing(const bench::PtyChild& child, int rows, const testing_support::VtProfile& profile,
                    const tools::RecordedFrame& frame, const char* colours, size_t upTo) {
    testing_support::VtModel vt(rows, rt::kScreenColumns, profile);
    size_t fed = 0;
    const auto& pieces = child.pieces();
    for (size_t i = 0; i < pieces.size() && pieces[i].end <= upTo; ++i) {
        vt.feed(std::string_view(child.output()).substr(fed, pieces[i].end - fed));
        fed = pieces[i].end;
        const char* shown = shownIn(vt, frame);
        if (shown && (!colours || std::string_view(shown) == colours)) return i;
    }
    return std::string::npos;
}

// The queries end with DA1; what follows is the frame.
size_t afterQueries(const std::string& output) {
    const size_t at = output.rfind("\x1b[c", std::min(output.size(), output.find("\x1b[2J")));
    if (at == std::string::npos) throw std::runtime_error("huebench sent no DA1 query");
    return at + 3;
}

struct Side {
    const char* who;
    bool ours;
};

// From exec to the last byte of the first frame, the answers' round trips
// included; the program is then closed with a key.
Start startUp(const Side& side, const std::vector<std::string>& argv, int rows, const PtySetup& setup) {
    const tools::ScratchDirectory dir("huebench-bench");
    const testing_support::VtProfile& profile = side.ours ? setup.terminal : setup.asTerminfo;
    Watched w(argv, dir.path(), rows, setup, profile);
    const auto last = w.child.readUntilQuiet(kQuiet, w.child.started());
    const tools::RecordedFrame& frame = bench::session(rows).frames.front();
    const std::string& out = w.child.output();
    const auto& pieces = w.child.pieces();
    if (pieces.empty()) throw std::runtime_error(std::string(side.who) + " wrote nothing");
    const auto exec = w.child.execed();
    Start s;
    s.firstByteMicros = micros(pieces.front().at - exec);
    s.lastByteMicros = micros(last - exec);
    s.cpuMicros = std::chrono::duration<double, std::micro>(w.child.cpuTime()).count();
    const auto& answers = w.child.answersSent();
    if (!answers.empty()) s.answeredMicros = micros(answers.front().sent - exec);
    const size_t frameStart = side.ours ? afterQueries(out) : 0;
    if (side.ours && answers.empty() && setup.terminal.da1)
        throw std::runtime_error(std::string("the ") + setup.name + " terminal never answered");
    if (!setup.late || answers.empty()) {  // the peer asks nothing
        // The frame in the colours of the last screen: a first frame in other
        // colours and the repaint after it count as start-up.
        s.colours = checkShown(w.terminal, frame, side.who);
        const size_t at = pieceShowing(w.child, rows, profile, frame, s.colours, out.size());
        s.micros = micros(pieces[at].at - exec);
        s.frameBytes = pieces[at].end - frameStart;
        s.bytesAfter = out.size() - pieces[at].end;
    } else {
        const auto& answered = answers.front();
        const size_t at = pieceShowing(w.child, rows, profile, frame, nullptr, answered.outputBefore);
        if (at == std::string::npos)
            throw std::runtime_error(std::string(side.who) + " showed no first frame before the late answers");
        testing_support::VtModel before(rows, rt::kScreenColumns, profile);
        before.feed(std::string_view(out).substr(0, pieces[at].end));
        s.colours = checkShown(before, frame, side.who);
        s.micros = micros(pieces[at].at - exec);
        s.frameBytes = pieces[at].end - frameStart;
        s.repaintBytes = out.size() - answered.outputBefore;
        if (s.repaintBytes) s.repaintMicros = micros(last - answered.sent);
        s.finalColours = checkShown(w.terminal, frame, side.who);
    }
    s.peakRssKb = w.child.peakRssKb();
    const auto closed = w.child.write(side.ours ? "\x1b[1;3S" : "q");  // Alt+F4, nothing edited: no question
    const auto end = w.child.wait(10s);
    s.exitMicros = micros(bench::Clock::now() - closed);
    checkEnding(end, side.who);
    if (!dir.names().empty()) throw std::runtime_error(std::string(side.who) + " wrote a file without being asked to");
    return s;
}

void writeStart(bench::JsonWriter& json, const Start& s) {
    json.value("micros", s.micros)
        .value("firstByteMicros", s.firstByteMicros)
        .value("lastByteMicros", s.lastByteMicros)
        .value("cpuMicros", s.cpuMicros)
        .value("peakRssKb", s.peakRssKb)
        .value("colours", s.colours)
        .value("frameBytes", static_cast<long>(s.frameBytes))
        .value("bytesAfter", static_cast<long>(s.bytesAfter))
        .value("exitMicros", s.exitMicros);
    if (s.answeredMicros) json.value("answeredMicros", s.answeredMicros);
    if (s.finalColours)
        json.value("repaintBytes", static_cast<long>(s.repaintBytes))
            .value("repaintMicros", s.repaintMicros)
            .value("finalColours", s.finalColours);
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
    const tools::ScratchDirectory dir("huebench-bench");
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
    const long peakRssKb = w.child.peakRssKb();
    w.child.write("n");  // No: end without saving
    const auto end = w.child.wait(10s);
    checkEnding(end, "huebench");
    if (!dir.names().empty()) throw std::runtime_error("huebench saved although told not to");
    json.value("peakRssKb", peakRssKb);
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
        const tools::ScratchDirectory frames("huebench-bench");
        bench::JsonWriter json;
        const unsigned seed = std::random_device{}();
        std::mt19937 random(seed);
        json.beginObject().value("runs", static_cast<long>(runs)).value("seed", static_cast<long>(seed)).beginArray("modes");
        for (int rows : {25, 50}) {
            // The peer's frame: the session's first, in a file of its own.
            const std::string frameFile = frames.path() + "/first-80x" + std::to_string(rows) + ".frame";
            {
                std::ofstream file(frameFile);
                file << bench::firstFrameFile(bench::session(rows).frames.front());
                if (!file.flush()) throw std::runtime_error("cannot write " + frameFile);
            }

            // Every start of both programs on every terminal, in one random
            // order, so that neither sees a quieter machine than the other.
            struct Run {
                size_t setup;
                bool ours;
                Start start;
            };
            std::vector<Run> order;
            for (size_t i = 0; i < std::size(kPtySetups); ++i)
                for (int n = 0; n < runs; ++n) order.push_back({i, true, {}}), order.push_back({i, false, {}});
            std::shuffle(order.begin(), order.end(), random);
            for (Run& run : order) {
                const PtySetup& setup = kPtySetups[run.setup];
                run.start = run.ours ? startUp({"huebench", true}, {huebench}, rows, setup)
                                     : startUp({"the ncurses peer", false}, {peer, frameFile}, rows, setup);
            }
            json.beginObject().value("rows", rows).beginArray("setups");
            for (size_t i = 0; i < std::size(kPtySetups); ++i) {
                const PtySetup& setup = kPtySetups[i];
                json.beginObject().value("setup", setup.name);
                if (setup.answerDelay.count()) json.value("answerDelayMs", static_cast<long>(setup.answerDelay.count()));
                if (setup.late) json.value("late", true);
                for (bool ours : {true, false}) {
                    json.beginArray(ours ? "ours" : "peer");
                    for (const Run& run : order)
                        if (run.setup == i && run.ours == ours) {
                            json.beginObject();
                            writeStart(json, run.start);
                            json.endObject();
                        }
                    json.endArray();
                }
                json.endObject();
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
