// A save killed at any moment leaves the settings file old or new, and a
// SIGTERM leaves no temporary file behind: on the rename path and on the
// path that rewrites the file in place (here forced by a second name).
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "robustness/temp_file_cleanup.h"
#include "rt/files.h"
#include "support/faulty_file_system.h"
#include "support/scratch_dir.h"
#include "support/spawn_on_pty.h"
#include "terminal/pty.h"

namespace {

using testing_support::Pty;
using testing_support::ScratchDir;

constexpr char kName[] = "Huebench.INI";

enum class Path { Rename, InPlace };

std::string linesOf(const std::vector<int>& values, const std::string& pad = "") {
    std::string text;
    for (int v : values) text += (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v) + pad + " \r\n";
    return text;
}

struct Tally {
    int runs = 0;
    int saved = 0;          // runs that found the new text in place
    int cutShort = 0;       // new text followed by old bytes: killed before the cut
    int killedMidSave = 0;  // SIGKILLs that left a temporary file: the window was hit
    std::vector<std::string> faults;
    std::vector<std::string> leftAfterSigterm;

    void print() const {
        std::printf("%d runs: %d saved, %d cut short, %d SIGKILLs left a temporary file\n", runs, saved,
                    cutShort, killedMidSave);
    }
};

// The settings file after a kill: `before` or `after`, or, rewritten in
// place and killed outright, the whole new text followed by old bytes no
// reader reaches. Any other signal waits until the rewrite is on disk.
bool oldOrNew(const std::string& bytes, const std::string& before, const std::string& after, Path path, int sig) {
    if (bytes == before || bytes == after) return true;
    return path == Path::InPlace && sig == SIGKILL && after.size() < before.size() &&
           bytes == after + before.substr(after.size());
}

std::vector<std::string> temporaryFiles(const ScratchDir& dir) {
    std::vector<std::string> found;
    for (const auto& n : dir.names())
        if (n.starts_with(".")) found.push_back(n);
    return found;
}

void prepare(const ScratchDir& dir, Path path, const std::string& bytes) {
    for (const auto& n : dir.names()) std::filesystem::remove(dir / n);
    dir.write(kName, bytes);
    if (path == Path::InPlace) ::link((dir / kName).c_str(), (dir / "second-name").c_str());
}

// After the kill: the file, both names alike, and no leftover after SIGTERM.
void check(const ScratchDir& dir, Path path, int sig, const std::string& before, const std::string& after,
           Tally& tally) {
    ++tally.runs;
    const std::string bytes = dir.read(kName).value_or("<missing>");
    const std::string what = std::string(sig == SIGKILL ? "SIGKILL" : "SIGTERM") + " run " +
                             std::to_string(tally.runs) + ": ";
    if (!oldOrNew(bytes, before, after, path, sig)) tally.faults.push_back(what + "file holds \"" + bytes + "\"");
    if (bytes == after) ++tally.saved;
    else if (bytes != before && bytes.starts_with(after)) ++tally.cutShort;
    if (path == Path::InPlace && dir.read("second-name") != bytes)
        tally.faults.push_back(what + "the second name differs");
    const auto temps = temporaryFiles(dir);
    if (sig == SIGKILL && !temps.empty()) ++tally.killedMidSave;
    if (sig == SIGTERM && !temps.empty()) tally.leftAfterSigterm.push_back(what + "left " + temps.front());
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

class KillDuringSave : public ::testing::TestWithParam<Path> {
protected:
    ScratchDir dir;
    std::mt19937 random{std::random_device{}()};
};

// A process that does nothing but save, two texts in turn, killed at a
// random moment: every instant of the save gets its turn.
TEST_P(KillDuringSave, ASaveKilledAtAnyMomentLeavesOldOrNew) {
    const Path path = GetParam();
    std::vector<int> a, b;
    for (int i = 0; i < 21; ++i) {
        a.push_back(i);
        b.push_back(10000 + i);
    }
    const std::string textA = linesOf(a), textB = linesOf(b);
    Tally tally;
    for (int run = 0; run < 200; ++run) {
        prepare(dir, path, textB);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            testing_support::removeTheTemporaryFileOnSigterm();
            rt::FileTable table;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
                try {
                    table.openOutput(1, dir / kName);
                    for (int v : n % 2 ? b : a) table.writeIntegerLine(1, static_cast<int16_t>(v));
                    table.close(1);
                } catch (...) {
                    ::_exit(3);
                }
                if (n == 0) (void)!::write(ready[1], "r", 1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char note = 0;
        (void)!::read(ready[0], &note, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        const int sig = run % 2 ? SIGKILL : SIGTERM;
        ::kill(pid, sig);
        const int status = waitFor(pid);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM))
            << "the saving process failed on its own, status " << status;
        check(dir, path, sig, textB, textA, tally);
    }
    EXPECT_EQ(tally.faults, std::vector<std::string>{});
    EXPECT_EQ(tally.leftAfterSigterm, std::vector<std::string>{});
    tally.print();
}

// The rewrite in place held open through the file system where a cut is
// worst, after the write and before the cut, or before the sync, and sent a
// signal there. One that can be held ends the process only once the rewrite
// is on disk: the new text, byte for byte. SIGKILL may leave the new text
// followed by the old tail, which a reader takes for the new settings.
TEST(KillDuringSave, ASignalInTheGapOfAnInPlaceRewriteWaitsUntilItIsOnDisk) {
    ScratchDir dir;
    std::vector<int> values;
    for (int i = 0; i < 21; ++i) values.push_back(100 + i);
    const std::string after = linesOf(values), before = linesOf(values, "      ");
    enum class Hold { BeforeCut, BeforeSync };
    const int signals[] = {SIGTERM, SIGHUP,  SIGINT,   SIGQUIT,  SIGUSR1, SIGALRM,
                           SIGPIPE, SIGABRT, SIGRTMIN, SIGRTMAX, SIGIO,   SIGKILL};
    std::vector<std::string> faults;
    int runs = 0;
    // The release may go to a child SIGKILL has already ended.
    struct IgnoredSigpipe {
        struct sigaction previous {};
        IgnoredSigpipe() {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, &previous);
        }
        ~IgnoredSigpipe() { ::sigaction(SIGPIPE, &previous, nullptr); }
    } const ignored;
    for (int round = 0; round < 3; ++round) {
        for (const Hold hold : {Hold::BeforeCut, Hold::BeforeSync}) {
            for (const int sig : signals) {
                const std::string what = std::string(strsignal(sig)) +
                                         (hold == Hold::BeforeCut ? " before the cut" : " before the sync");
                prepare(dir, Path::InPlace, before);
                int note[2], release[2];
                ASSERT_EQ(::pipe(note), 0);
                ASSERT_EQ(::pipe(release), 0);
                const pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    const rlimit noCore{0, 0};
                    ::setrlimit(RLIMIT_CORE, &noCore);
                    ::signal(sig, SIG_DFL);
                    testing_support::FaultyFileSystem fs;
                    const auto wait = [&] {
                        (void)!::write(note[1], "g", 1);
                        char c = 0;
                        (void)!::read(release[0], &c, 1);
                    };
                    // Before the cut, or before the sync that follows it.
                    bool cut = false;
                    if (hold == Hold::BeforeCut) {
                        fs.beforeFtruncate = wait;
                    } else {
                        fs.beforeFtruncate = [&] { cut = true; };
                        fs.beforeFsync = [&] {
                            if (cut) wait();
                        };
                    }
                    try {
                        rt::FileTable table(fs);
                        table.openOutput(1, dir / kName);
                        for (int v : values) table.writeIntegerLine(1, static_cast<int16_t>(v));
                        table.close(1);
                    } catch (...) {
                        ::_exit(3);
                    }
                    ::_exit(0);
                }
                ::close(note[1]);
                ::close(release[0]);
                char c = 0;
                const bool held = ::read(note[0], &c, 1) == 1;
                ::kill(pid, sig);
                (void)!::write(release[1], "r", 1);
                ::close(note[0]);
                ::close(release[1]);
                const int status = waitFor(pid);
                ++runs;
                if (!held) faults.push_back(what + ": the save never reached the gap");
                if (!WIFSIGNALED(status) || WTERMSIG(status) != sig)
                    faults.push_back(what + ": did not die of the signal, status " + std::to_string(status));
                const std::string bytes = dir.read(kName).value_or("<missing>");
                const bool good = sig == SIGKILL ? bytes != before && oldOrNew(bytes, before, after, Path::InPlace, sig)
                                                 : bytes == after;
                if (!good) faults.push_back(what + ": file holds \"" + bytes + "\"");
                if (dir.read("second-name") != bytes) faults.push_back(what + ": the second name differs");
                rt::FileTable reader;
                reader.openInput(1, dir / kName);
                std::vector<int> read;
                for (size_t i = 0; i < values.size(); ++i) read.push_back(reader.readIntegerField(1));
                if (read != values) faults.push_back(what + ": a reader does not see the new settings");
            }
        }
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(runs, 3 * 2 * static_cast<int>(std::size(signals)));
}

// SIGKILL cannot be held or handled, so a save killed after its create
// leaves its temporary file; the next save to that name removes it, killed
// or not.
TEST(KillDuringSave, TheTemporaryFileASigkillLeavesIsRemovedByTheNextSave) {
    ScratchDir dir;
    dir.write(kName, linesOf({1, 2, 3}));
    for (int run = 0; run < 5; ++run) {
        int note[2];
        ASSERT_EQ(::pipe(note), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            testing_support::FaultyFileSystem fs;
            fs.beforeFsync = [&] {
                (void)!::write(note[1], "g", 1);
                ::pause();
            };
            rt::FileTable table(fs);
            table.openOutput(1, dir / kName);
            table.writeIntegerLine(1, 9);
            table.close(1);
            ::_exit(0);
        }
        ::close(note[1]);
        char c = 0;
        ASSERT_EQ(::read(note[0], &c, 1), 1);
        ::close(note[0]);
        ::kill(pid, SIGKILL);
        waitFor(pid);
        // Its own, the one before it removed when it began.
        ASSERT_EQ(temporaryFiles(dir).size(), 1u) << "run " << run;
    }
    rt::FileTable table;
    table.openOutput(1, dir / kName);
    table.writeIntegerLine(1, 4);
    table.close(1);
    EXPECT_EQ(temporaryFiles(dir), std::vector<std::string>{});
    EXPECT_EQ(dir.read(kName), linesOf({4}));
}

// The real program on a pty that answers nothing but reads everything, so
// that the program never blocks on its output.
pid_t startProgram(const Pty& terminal, const std::string& directory) {
    return testing_support::spawnOnPty(terminal.slave(),
                                       {HUEBENCH_BINARY, {}, directory, {"TERM=xterm-256color"}, true});
}

// The program itself, killed 0-1 ms after OK. The file it loads holds the
// same values as the one it saves, spelled differently, so every byte
// tells which one is there.
Tally killTheProgramAfterOk(const ScratchDir& dir, Path path, std::mt19937& random) {
    const std::vector<int> values = {15, 7, 0, -1, 0, 0, 7, 176, 8, 7, 0, 0, 7, 7, 0, -1, 0, 15, 0, 0, 7};
    const std::string saved = linesOf(values), loaded = linesOf(values, "   ");
    Tally tally;
    for (int run = 0; run < 100; ++run) {
        prepare(dir, path, loaded);
        Pty terminal(25, 80);
        const pid_t pid = startProgram(terminal, dir.path());
        if (pid < 0) {
            // Never kill(-1): that signals every process there is.
            tally.faults.push_back("fork failed");
            break;
        }
        if (terminal.readUntilContains("OK").find("OK") == std::string::npos) {
            tally.faults.push_back("the dialog never showed");
            ::kill(pid, SIGKILL);
            waitFor(pid);
            break;
        }
        terminal.type("\r");
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
        const int sig = run % 2 ? SIGKILL : SIGTERM;
        ::kill(pid, sig);
        // The wait is bounded by the clock, not by the reads, which never wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool ended = false;
        while (!(ended = ::waitpid(pid, nullptr, WNOHANG) != 0) && std::chrono::steady_clock::now() < deadline) {
            terminal.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!ended) {
            // Checked only once it is gone: a live program could still write.
            tally.faults.push_back(std::string("still running 5 s after ") + (sig == SIGKILL ? "SIGKILL" : "SIGTERM"));
            ::kill(pid, SIGKILL);
            waitFor(pid);
        }
        check(dir, path, sig, loaded, saved, tally);
    }
    return tally;
}

// After SIGTERM no temporary file is left either: the program's handler
// removes the one a save has under way.
TEST_P(KillDuringSave, TheProgramKilledAfterOkLeavesOldOrNew) {
    const Tally tally = killTheProgramAfterOk(dir, GetParam(), random);
    EXPECT_EQ(tally.faults, std::vector<std::string>{});
    EXPECT_EQ(tally.leftAfterSigterm, std::vector<std::string>{});
    tally.print();
}

INSTANTIATE_TEST_SUITE_P(Paths, KillDuringSave, ::testing::Values(Path::Rename, Path::InPlace),
                         [](const ::testing::TestParamInfo<Path>& p) {
                             return p.param == Path::Rename ? "Rename" : "InPlace";
                         });

}  // namespace
