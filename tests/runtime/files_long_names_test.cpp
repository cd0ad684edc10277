// A file name of any length its file system takes can be saved: the
// temporary file beside it is named to fit, a later save still finds the
// one a killed save left, and where only the temporary's name is refused
// an existing file is rewritten in place.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rt/error.h"
#include "rt/files.h"
#include "support/error_of.h"
#include "support/faulty_file_system.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/table_test.h"

namespace {

using testing_support::errorOf;
using testing_support::FaultyFileSystem;
using testing_support::forEachCase;
using testing_support::inodeOf;
using testing_support::savedLine;
using testing_support::saveValue;
using testing_support::ScratchDir;
using testing_support::TestCase;

constexpr size_t kNameMax = 255;

// `length` bytes, different at both ends from the names of other lengths.
std::string nameOf(size_t length, char last = 'z') {
    std::string name = std::to_string(length) + "-";
    name.resize(length - 1, 'n');
    return name + last;
}

bool takesLongNames(const ScratchDir& dir) { return ::pathconf(dir.path().c_str(), _PC_NAME_MAX) >= long{kNameMax}; }

enum class Kind { New, Replaced, RewrittenInPlace };

void PrintTo(Kind k, std::ostream* os) {
    *os << (k == Kind::New ? "new" : k == Kind::Replaced ? "replaced" : "rewritten in place");
}

TEST(LongNames, EveryLengthUpToTheLimitIsSavedNewReplacedAndInPlace) {
    if (!takesLongNames(ScratchDir())) GTEST_SKIP() << "the scratch directory's file system takes names shorter than 255 bytes";
    std::vector<TestCase<std::pair<size_t, Kind>, int>> cases;
    for (const size_t length : {231, 236, 250, 254, 255})
        for (const Kind kind : {Kind::New, Kind::Replaced, Kind::RewrittenInPlace})
            cases.push_back({{length, kind}, 0});
    forEachCase(cases, [](const auto& row) {
        const auto [length, kind] = row.input;
        const ScratchDir dir;
        const std::string name = nameOf(length);
        const std::string path = dir / name;
        if (kind != Kind::New) dir.write(name, "old");
        if (kind == Kind::RewrittenInPlace) {
            ASSERT_EQ(::link(path.c_str(), (dir / "second").c_str()), 0);
        }
        const ino_t before = inodeOf(path);

        rt::FileTable table;
        EXPECT_EQ(saveValue(table, path, 7), row.expected);
        EXPECT_EQ(dir.read(name), savedLine(7));
        if (kind == Kind::RewrittenInPlace) {
            EXPECT_EQ(inodeOf(path), before);
            EXPECT_EQ(dir.read("second"), savedLine(7));
        }
        if (kind == Kind::Replaced) {
            EXPECT_NE(inodeOf(path), before);
        }
        std::vector<std::string> expected{name};
        if (kind == Kind::RewrittenInPlace) expected.push_back("second");
        EXPECT_EQ(dir.names(), expected);
    });
}

// Leaves the temporary file of a save to `path` behind, as a save killed
// before its rename does, from a process that is gone on return.
void leaveTemporaryFile(const std::string& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        rt::FileTable table;
        table.openOutput(1, path);
        table.writeIntegerLine(1, 1);
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(LongNames, TheTemporaryFileAKilledSaveLeftIsRemovedByTheNextSaveToThatNameOnly) {
    ScratchDir dir;
    if (!takesLongNames(dir)) GTEST_SKIP() << "the scratch directory's file system takes names shorter than 255 bytes";
    // The same but for their last byte, so the part of them a shortened
    // temporary name keeps is the same too.
    const std::string first = nameOf(kNameMax, 'a'), second = nameOf(kNameMax, 'b');
    dir.write(first, "old");
    dir.write(second, "old");
    leaveTemporaryFile(dir / first);
    leaveTemporaryFile(dir / second);
    std::vector<std::string> left = dir.names();
    ASSERT_EQ(left.size(), 4u);
    for (const auto& n : left) EXPECT_LE(n.size(), kNameMax) << n;

    rt::FileTable table;
    ASSERT_EQ(saveValue(table, dir / first, 2), 0);
    EXPECT_EQ(dir.names().size(), 3u) << "the sweep for one name took another's temporary file, or none";
    EXPECT_EQ(dir.read(second), "old");
    ASSERT_EQ(saveValue(table, dir / second, 3), 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{first, second}));
}

// What the file system answers for its longest name, and which creates it
// refuses, decide the temporary's name and, where none can be made,
// whether the file is rewritten in place (an existing one) or the save
// fails (a new one, which has nothing to rewrite).
TEST(LongNames, WhereTheTemporaryNameCannotBeMadeAnExistingFileIsRewrittenInPlace) {
    const auto refuseTemp = [](int err) {
        return [err](const std::string& path, int flags) { return (flags & O_CREAT) && path != "target" ? err : 0; };
    };
    struct Fault {
        std::function<void(FaultyFileSystem&)> apply;
        bool existing;
    };
    struct Outcome {
        int error;
        bool inPlace;
    };
    const TestCase<Fault, Outcome> cases[] = {
        {"names of 60 bytes, replaced", {[](FaultyFileSystem& fs) { fs.longestName = 60; }, true}, {0, false}},
        {"names of 60 bytes, new", {[](FaultyFileSystem& fs) { fs.longestName = 60; }, false}, {0, false}},
        {"names of 14 bytes, existing", {[](FaultyFileSystem& fs) { fs.longestName = 14; }, true}, {0, true}},
        {"names of 14 bytes, new", {[](FaultyFileSystem& fs) { fs.longestName = 14; }, false},
         {rt::errBadFileNameOrNumber, false}},
        {"the file system does not say", {[](FaultyFileSystem& fs) { fs.nameMaxError = EIO; }, true}, {0, false}},
        {"create says too long, existing", {[&](FaultyFileSystem& fs) { fs.openError = refuseTemp(ENAMETOOLONG); }, true},
         {0, true}},
        {"create says too long, new", {[&](FaultyFileSystem& fs) { fs.openError = refuseTemp(ENAMETOOLONG); }, false},
         {rt::errBadFileNameOrNumber, false}},
        {"every name taken, existing", {[&](FaultyFileSystem& fs) { fs.openError = refuseTemp(EEXIST); }, true},
         {0, true}},
    };
    forEachCase(cases, [](const auto& row) {
        ScratchDir dir;
        const std::string path = dir / "target";
        if (row.input.existing) dir.write("target", "old");
        const ino_t before = inodeOf(path);
        FaultyFileSystem fs;
        row.input.apply(fs);
        rt::FileTable table(fs);
        EXPECT_EQ(errorOf([&] { table.openOutput(1, path); }), row.expected.error);
        if (row.expected.error != 0) {
            EXPECT_EQ(dir.names(), std::vector<std::string>{});
            return;
        }
        table.writeIntegerLine(1, 5);
        // The temporary file, while the save is under way, fits.
        for (const auto& n : dir.names()) {
            if (fs.longestName != 0) {
                EXPECT_LE(n.size(), fs.longestName) << n;
            }
        }
        EXPECT_EQ(dir.names().size(), row.expected.inPlace || !row.input.existing ? 1u : 2u);
        EXPECT_EQ(errorOf([&] { table.close(1); }), 0);
        EXPECT_EQ(dir.read("target"), savedLine(5));
        EXPECT_EQ(inodeOf(path) == before, row.expected.inPlace);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"target"});
    });
}

}  // namespace
