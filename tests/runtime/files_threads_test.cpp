// Two programs on two threads at once, as two headless sessions are: each
// has its own file numbers, and a signal still finds every save under way.
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "rt/files.h"
#include "rt/internal/pending_temp_file.h"
#include "support/error_of.h"
#include "support/scratch_dir.h"

namespace {

using testing_support::errorOf;
using testing_support::ScratchDir;

// Runs `during` on the test's thread while each of `count` threads holds
// file 1 of its own table open for output to "fileN" in `dir`, and then
// `finish(table, n)` on each thread.
template <class During, class Finish>
std::vector<int> withSavesUnderWay(const ScratchDir& dir, int count, During during, Finish finish) {
    std::latch opened(count), go(1);
    std::vector<int> errors(static_cast<size_t>(count), -1);
    std::vector<std::thread> threads;
    for (int n = 0; n < count; ++n)
        threads.emplace_back([&, n] {
            rt::FileTable& table = rt::files();
            errors[static_cast<size_t>(n)] = errorOf([&] {
                table.openOutput(1, dir / ("file" + std::to_string(n)));
                table.writeIntegerLine(1, static_cast<int16_t>(n));
            });
            opened.count_down();
            go.wait();
            finish(table, n);
        });
    opened.wait();
    during();
    go.count_down();
    for (auto& t : threads) t.join();
    return errors;
}

TEST(FilesOnThreads, EachThreadHasFileNumbersOfItsOwn) {
    ScratchDir dir;
    const auto errors = withSavesUnderWay(
        dir, 3, [] { EXPECT_FALSE(rt::files().isOpen(1)) << "the test's thread sees another's file"; },
        [](rt::FileTable& table, int) { table.close(1); });
    EXPECT_EQ(errors, (std::vector<int>{0, 0, 0}));
    for (int n = 0; n < 3; ++n) EXPECT_EQ(dir.read("file" + std::to_string(n)), " " + std::to_string(n) + " \r\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"file0", "file1", "file2"}));
}

TEST(FilesOnThreads, ASignalRemovesTheTemporaryFileOfEverySaveUnderWay) {
    ScratchDir dir;
    std::vector<std::string> underWay;
    const auto errors = withSavesUnderWay(
        dir, 3,
        [&] {
            underWay = dir.names();
            rt::pending::removePendingTempFile();  // as a signal's handler does
        },
        [](rt::FileTable& table, int) { table.abandon(1); });
    EXPECT_EQ(errors, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(underWay.size(), 3u);
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

}  // namespace
