// Two instances saving one file at the same time, round after round: a
// reader meanwhile and the file at the end always find one whole save, and
// no temporary file is left.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rt/files.h"
#include "support/error_of.h"
#include "support/scratch_dir.h"

namespace {

using testing_support::errorOf;
using testing_support::ScratchDir;

constexpr int kRounds = 300;
constexpr int kLines = 21;

// What writer `w` saves: 21 lines, as long as the other writer's.
std::string savedBy(int w) {
    std::string text;
    for (int i = 0; i < kLines; ++i) text += " " + std::to_string(w * 10 + i % 10) + " \r\n";
    return text;
}

pid_t startWriter(const std::string& path, int w) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    rt::FileTable table;
    for (int round = 0; round < kRounds; ++round) {
        const int error = errorOf([&] {
            table.openOutput(1, path);
            for (int i = 0; i < kLines; ++i) table.writeIntegerLine(1, static_cast<int16_t>(w * 10 + i % 10));
            table.close(1);
        });
        if (error != 0) ::_exit(10 + error % 100);
    }
    ::_exit(0);
}

void runTwoWriters(const ScratchDir& dir, bool readMeanwhile) {
    const std::string path = dir / "settings";
    const pid_t writers[] = {startWriter(path, 1), startWriter(path, 2)};
    ASSERT_GT(writers[0], 0);
    ASSERT_GT(writers[1], 0);
    int torn = 0, reads = 0, ended = 0;
    std::string seen;
    while (ended < 2) {
        for (const pid_t pid : writers) {
            int status = 0;
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's save failed: " << status;
                ++ended;
            }
        }
        if (!readMeanwhile) {
            ::usleep(1000);
            continue;
        }
        const std::string now = dir.read("settings").value_or("");
        ++reads;
        if (now != savedBy(0) && now != savedBy(1) && now != savedBy(2)) {
            ++torn;
            seen = now;
        }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads, e.g.\n" << seen;
}

TEST(ConcurrentSaves, TwoInstancesReplacingOneFileLeaveOneWholeSave) {
    ScratchDir dir;
    dir.write("settings", savedBy(0));
    runTwoWriters(dir, true);
    const std::string last = dir.read("settings").value_or("");
    EXPECT_TRUE(last == savedBy(1) || last == savedBy(2)) << last;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"settings"});
}

// With a second name the file is rewritten where it stands, so a reader
// may meet a rewrite half done; the file they leave is still whole.
TEST(ConcurrentSaves, TwoInstancesRewritingOneFileInPlaceLeaveOneWholeSave) {
    ScratchDir dir;
    dir.write("settings", savedBy(0));
    ASSERT_EQ(::link((dir / "settings").c_str(), (dir / "other").c_str()), 0);
    runTwoWriters(dir, false);
    const std::string last = dir.read("settings").value_or("");
    EXPECT_TRUE(last == savedBy(1) || last == savedBy(2)) << last;
    EXPECT_EQ(dir.read("other"), last);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"other", "settings"}));
}

}  // namespace
