// Temporary files that killed saves left behind: a later save to the same
// name removes those of ours whose process is gone, and nothing else.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rt/files.h"
#include "support/as_other_user.h"
#include "support/scratch_dir.h"
#include "support/temporary_files.h"

namespace {

using testing_support::deadPid;
using testing_support::kTemporaryTag;
using testing_support::ScratchDir;
using testing_support::temporaryName;

constexpr char kName[] = "Huebench.INI";

TEST(StaleTemporaryFiles, OnlyOursWhoseProcessIsGoneAreRemoved) {
    ScratchDir dir;
    dir.write(kName, "old");
    dir.write("victim", "victim");
    const std::string dead = std::to_string(deadPid());
    const std::string alive = std::to_string(::getpid());
    const bool root = ::geteuid() == 0;

    enum class Kind { Ours, SomeoneElses, Link, Locked, Folder };
    struct Case {
        const char* what;
        std::string name;
        Kind kind;
        bool removed;
    };
    std::vector<Case> cases = {
        {"ours, its process gone", temporaryName(kName, dead), Kind::Ours, true},
        {"ours, its process alive", temporaryName(kName, alive), Kind::Ours, false},
        {"a link of that name", temporaryName(kName, dead, "0123456789ad"), Kind::Link, false},
        {"locked, as by a save in another pid namespace", temporaryName(kName, dead, "0123456789ae"), Kind::Locked, false},
        {"a directory of that name", temporaryName(kName, dead, "0123456789af"), Kind::Folder, false},
        {"a pid with a leading zero", temporaryName(kName, "0" + dead), Kind::Ours, false},
        {"the tag in upper case", temporaryName(kName, dead, "0123456789AB"), Kind::Ours, false},
        {"a tag too short", temporaryName(kName, dead, "0123456789a"), Kind::Ours, false},
        {"another file's", temporaryName("Other.INI", dead), Kind::Ours, false},
        {"more after the suffix", temporaryName(kName, dead) + "~", Kind::Ours, false},
        {"no pid", "." + std::string(kName) + "." + kTemporaryTag + ".tmp", Kind::Ours, false},
    };
    if (root) cases.push_back({"someone else's", temporaryName(kName, dead, "0123456789ac"), Kind::SomeoneElses, false});

    std::vector<int> locks;
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        switch (c.kind) {
        case Kind::Link:
            ASSERT_EQ(::symlink("victim", path.c_str()), 0);
            break;
        case Kind::Folder:
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
            break;
        default:
            dir.write(c.name, "half a save");
        }
        if (c.kind == Kind::SomeoneElses) {
            ASSERT_EQ(::chown(path.c_str(), testing_support::kNobody, testing_support::kNobody), 0);
        }
        if (c.kind == Kind::Locked) {
            locks.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
    }

    rt::FileTable table;
    table.openOutput(1, dir / kName);
    table.writeIntegerLine(1, 1);
    table.close(1);

    for (const auto& c : cases) {
        struct stat st {};
        EXPECT_EQ(::lstat((dir / c.name).c_str(), &st) != 0, c.removed) << c.what;
    }
    EXPECT_EQ(dir.read("victim"), "victim");
    EXPECT_EQ(dir.read(kName), " 1 \r\n");
    for (int fd : locks) ::close(fd);
}

}  // namespace
