// Time per frame, ours against ncurses: the update alone (our presenter's
// compare-and-encode and its write; ncurses' refresh, after the cells were
// put into its window untimed), for each kind of frame and text mode, and
// for made-up desktop changes of a growing number of cells. The clock is
// read around the update only; output goes to /dev/null.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "frame_pairs.h"
#include "ncurses_peer.h"
#include "sides.h"

namespace {

// The steady clock reads in a few dozen nanoseconds where the thread's CPU
// clock takes a system call of about a microsecond here; the update never
// blocks (it writes to /dev/null), so on an idle core the two agree.
double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class DevNull {
public:
    DevNull() : fd_(open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
    ~DevNull() { close(fd_); }
    DevNull(const DevNull&) = delete;
    DevNull& operator=(const DevNull&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Each iteration is one frame, from `from` to `to` and back on the next, so
// every update is a real change of this kind.
void timeUpdates(benchmark::State& state, bool ours, int rows, const bench::FramePair& pair) {
    DevNull out;
    const bench::TerminalSetup& setup = bench::kSetups[0];
    std::unique_ptr<bench::Side> side =
        ours ? bench::makeOurSide(rows, setup, out.fd()) : bench::makeNcursesSide(rows, setup, out.fd());
    side->prepare(nullptr, pair.from, pair.fromCursor);
    side->update();
    bool forward = true;
    for (auto _ : state) {
        if (forward) side->prepare(&pair.from, pair.to, pair.toCursor);
        else side->prepare(&pair.to, pair.from, pair.fromCursor);
        const double start = seconds();
        side->update();
        state.SetIterationTime(seconds() - start);
        forward = !forward;
    }
    state.counters["cells"] = bench::changedCells(pair.from, pair.to);
}

// The cost of reading the clock twice, to show how much of the smallest
// figures it is.
void timeNothing(benchmark::State& state) {
    for (auto _ : state) {
        const double start = seconds();
        benchmark::ClobberMemory();
        state.SetIterationTime(seconds() - start);
    }
}

void registerAll() {
    benchmark::RegisterBenchmark("clock/overhead", timeNothing)->UseManualTime();
    for (int rows : bench::kTextModes)
        for (const bench::FramePair& pair : bench::kindPairs(rows))
            for (bool ours : {true, false})
                benchmark::RegisterBenchmark(("kind/" + pair.kind + "/80x" + std::to_string(rows) + "/" +
                                              (ours ? "ours" : "ncurses"))
                                                 .c_str(),
                                             timeUpdates, ours, rows, pair)
                    ->UseManualTime();
    for (int rows : bench::kTextModes)
        for (bool runs : {true, false})
            for (int cells : bench::growthCounts(rows, runs)) {
                const bench::FramePair pair = bench::desktopChange(rows, cells, runs);
                for (bool ours : {true, false})
                    benchmark::RegisterBenchmark(("growth/" + pair.kind + "/80x" + std::to_string(rows) + "/" +
                                                  std::to_string(cells) + "/" + (ours ? "ours" : "ncurses"))
                                                     .c_str(),
                                                 timeUpdates, ours, rows, pair)
                        ->UseManualTime();
            }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        bench::useUtf8Locale();
        registerAll();
    } catch (const std::exception& e) {
        std::cerr << "huebench-bench-time: " << e.what() << "\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
