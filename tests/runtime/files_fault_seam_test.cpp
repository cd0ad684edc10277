// The calls a healthy disk never fails, failed one at a time: on the way to
// the file, in the sweep of stale temporary files, and in giving the new
// file the old one's mode.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rt/error.h"
#include "rt/files.h"
#include "support/faulty_file_system.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/table_test.h"
#include "support/temporary_files.h"

namespace {

using testing_support::deadPid;
using testing_support::FaultyFileSystem;
using testing_support::forEachCase;
using testing_support::kTemporaryTag;
using testing_support::ScratchDir;
using testing_support::TestCase;
using testing_support::temporaryName;

using Fault = std::function<void(FaultyFileSystem&)>;

int save(rt::FileTable& table, const std::string& path) { return testing_support::saveValue(table, path, 9); }

const std::string kSaved = testing_support::savedLine(9);

// Every name under the directory, at any depth, sorted.
std::vector<std::string> namesUnder(const ScratchDir& dir) {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        all.push_back(std::filesystem::relative(e.path(), dir.path()).string());
    std::sort(all.begin(), all.end());
    return all;
}

// sub/link/settings, where link leads to real: two directories and a link
// on the way, each a step that can fail.
TEST(FaultSeam, AFailureOnTheWayToTheFileFailsTheSaveAndChangesNothing) {
    const auto failStat = [](const std::string& name, int err) {
        return [=](FaultyFileSystem& fs) { fs.statError = [=](const std::string& n) { return n == name ? err : 0; }; };
    };
    const auto failPathOpen = [](const std::string& name, int err) {
        return [=](FaultyFileSystem& fs) {
            fs.openError = [=](const std::string& n, int flags) { return (flags & O_PATH) && n == name ? err : 0; };
        };
    };
    const TestCase<Fault, int> cases[] = {
        {"a directory on the way cannot be looked at", failStat("sub", EIO), rt::errPathFileAccess},
        {"the link cannot be looked at", failStat("link", EACCES), rt::errPermissionDenied},
        {"the file itself cannot be looked at", failStat("settings", EIO), rt::errPathFileAccess},
        {"a directory on the way cannot be opened", failPathOpen("sub", EACCES), rt::errPermissionDenied},
        {"the link cannot be opened", failPathOpen("link", ELOOP), rt::errPathFileAccess},
        {"the link cannot be read", [](FaultyFileSystem& fs) { fs.readLinkError = [](const std::string&) { return EIO; }; },
         rt::errPathFileAccess},
        {"the link's text is too long",
         [](FaultyFileSystem& fs) { fs.readLinkError = [](const std::string&) { return ENAMETOOLONG; }; },
         rt::errBadFileNameOrNumber},
        {"no status of what was opened", [](FaultyFileSystem& fs) { fs.fstatError = EIO; }, rt::errPathFileAccess},
    };
    forEachCase(cases, [](const auto& row) {
        ScratchDir dir;
        ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir / "sub/real").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("real", (dir / "sub/link").c_str()), 0);
        dir.write("sub/real/settings", "old");
        const auto before = namesUnder(dir);
        FaultyFileSystem fs;
        row.input(fs);
        rt::FileTable table(fs);
        EXPECT_EQ(save(table, dir / "sub/link/settings"), row.expected);
        EXPECT_FALSE(table.isOpen(1));
        EXPECT_EQ(dir.read("sub/real/settings"), "old");
        EXPECT_EQ(namesUnder(dir), before);
    });
}

// The temporary file of a save whose process is gone.
std::string staleTemporaryFile(const ScratchDir& dir) {
    const std::string name = temporaryName("settings", std::to_string(deadPid()));
    dir.write(name, "half a save");
    return name;
}

bool isStale(const std::string& name) { return name.ends_with(std::string(kTemporaryTag) + ".tmp"); }

// Whatever goes wrong while looking for stale files, the save itself goes
// ahead, and a file the sweep could not make sure of stays.
TEST(FaultSeam, TheSweepFailingNeverFailsTheSave) {
    const auto onStale = [](auto member, int err) {
        return [=](FaultyFileSystem& fs) {
            fs.*member = [=](const std::string& n) { return isStale(n) ? err : 0; };
        };
    };
    const TestCase<Fault, bool> cases[] = {
        {"nothing fails: the stale file goes", [](FaultyFileSystem&) {}, true},
        {"the directory cannot be listed", [](FaultyFileSystem& fs) { fs.listError = EIO; }, false},
        {"the stale file cannot be looked at", onStale(&FaultyFileSystem::statError, EIO), false},
        {"the stale file cannot be opened",
         [](FaultyFileSystem& fs) {
             fs.openError = [](const std::string& n, int) { return isStale(n) ? EACCES : 0; };
         },
         false},
        {"the stale file is locked", [](FaultyFileSystem& fs) { fs.lockError = EWOULDBLOCK; }, false},
        {"the stale file cannot be removed", onStale(&FaultyFileSystem::unlinkError, EPERM), false},
    };
    forEachCase(cases, [](const auto& row) {
        ScratchDir dir;
        dir.write("settings", "old");
        const std::string stale = staleTemporaryFile(dir);
        FaultyFileSystem fs;
        row.input(fs);
        rt::FileTable table(fs);
        EXPECT_EQ(save(table, dir / "settings"), 0);
        EXPECT_EQ(dir.read("settings"), kSaved);
        EXPECT_EQ(!dir.read(stale), row.expected);
    });
}

// Giving the new file the old one's permission bits is part of the save:
// where that fails the old file stays, and so does no temporary file.
// Without a second descriptor to lock the temporary file, the save goes on.
TEST(FaultSeam, TheOldModeNotTakenFailsTheSaveAnUntakenLockDoesNot) {
    const TestCase<Fault, int> cases[] = {
        {"the mode cannot be set", [](FaultyFileSystem& fs) { fs.fchmodError = EIO; }, rt::errPathFileAccess},
        {"the mode is refused", [](FaultyFileSystem& fs) { fs.fchmodError = EPERM; }, rt::errPermissionDenied},
        {"no descriptor for the lock", [](FaultyFileSystem& fs) { fs.duplicateError = EMFILE; }, 0},
        {"the lock refused", [](FaultyFileSystem& fs) { fs.lockError = ENOLCK; }, 0},
    };
    forEachCase(cases, [](const auto& row) {
        ScratchDir dir;
        dir.write("settings", "old");
        ASSERT_EQ(::chmod((dir / "settings").c_str(), 0640), 0);
        FaultyFileSystem fs;
        row.input(fs);
        rt::FileTable table(fs);
        EXPECT_EQ(save(table, dir / "settings"), row.expected);
        EXPECT_EQ(dir.read("settings"), row.expected == 0 ? kSaved : "old");
        struct stat st {};
        ASSERT_EQ(::stat((dir / "settings").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"settings"});
    });
}

}  // namespace
