// Saving as an ordinary user, where the directory, the owner or a planted
// link stands in the way of a plain rename.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "rt/error.h"
#include "rt/files.h"
#include "support/as_other_user.h"
#include "support/error_of.h"
#include "support/scratch_dir.h"

namespace {

using testing_support::asUser;
using testing_support::errorOf;
using testing_support::kNobody;
using testing_support::kSomeoneElse;
using testing_support::ScratchDir;

constexpr char kNew[] = " 1 \r\n 2 \r\n";

// The save as `kNobody`: its error number, 0 when saved.
int saveAsNobody(const std::string& path) {
    return asUser(kNobody, [&] {
        return errorOf([&] {
            rt::FileTable table;
            table.openOutput(1, path);
            table.writeIntegerLine(1, 1);
            table.writeIntegerLine(1, 2);
            table.close(1);
        });
    });
}

struct stat statusOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

class AsOtherUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
        ::chmod(dir.path().c_str(), 0755);
        if (asUser(kNobody, [&] { return ::access(dir.path().c_str(), X_OK) == 0 ? 0 : 1; }) != 0)
            GTEST_SKIP() << "the scratch directory is out of an ordinary user's reach";
    }

    ScratchDir dir;
};

TEST_F(AsOtherUserTest, AFileThatCannotBeReplacedIsRewrittenWhereItStands) {
    struct Case {
        const char* what;
        mode_t dirMode;
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    const Case cases[] = {
        {"our file in a directory we may not write", 0755, kNobody, kNobody, 0644},
        {"someone else's file we may write", 0777, kSomeoneElse, kSomeoneElse, 0666},
        {"our file in a group we are not in", 0777, kNobody, 0, 0664},
    };
    for (const auto& c : cases) {
        const std::string folder = dir / "folder";
        const std::string file = folder + "/settings";
        std::filesystem::remove_all(folder);
        ::mkdir(folder.c_str(), c.dirMode);
        ::chmod(folder.c_str(), c.dirMode);
        dir.write("folder/settings", std::string(200, 'x'));
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ::chmod(file.c_str(), c.mode);
        const ino_t before = statusOf(file).st_ino;

        EXPECT_EQ(saveAsNobody(file), 0) << c.what;
        EXPECT_EQ(dir.read("folder/settings"), kNew) << c.what;
        const struct stat after = statusOf(file);
        EXPECT_EQ(after.st_ino, before) << c.what;
        EXPECT_EQ(after.st_uid, c.owner) << c.what;
        EXPECT_EQ(after.st_gid, c.group) << c.what;
        EXPECT_EQ(after.st_mode & 07777, c.mode) << c.what;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << c.what;
    }
}

TEST_F(AsOtherUserTest, WhatCannotBeWrittenAtAllIsStillRefused) {
    ::mkdir((dir / "folder").c_str(), 0755);
    dir.write("folder/read-only", "old");
    ASSERT_EQ(::chown((dir / "folder/read-only").c_str(), kNobody, kNobody), 0);
    ::chmod((dir / "folder/read-only").c_str(), 0444);
    dir.write("folder/not-ours", "old");
    ::chmod((dir / "folder/not-ours").c_str(), 0644);

    for (const char* name : {"read-only", "not-ours", "missing"}) {
        EXPECT_EQ(saveAsNobody(dir / "folder/" + name), rt::errPermissionDenied) << name;
        if (std::string(name) != "missing") {
            EXPECT_EQ(dir.read(std::string("folder/") + name), "old") << name;
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "folder"), {}), 2);
}

// A third user's link in a sticky world-writable directory is not followed;
// our own is.
TEST_F(AsOtherUserTest, OnlyOurOwnLinksAreFollowedInASharedStickyDirectory) {
    ::mkdir((dir / "shared").c_str(), 01777);
    ::chmod((dir / "shared").c_str(), 01777);
    dir.write("target", "old");
    ::chmod((dir / "target").c_str(), 0666);
    for (uid_t owner : {kSomeoneElse, kNobody}) {
        const std::string link = dir / "shared/link";
        ::unlink(link.c_str());
        ASSERT_EQ(::symlink("../target", link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
        const bool ours = owner == kNobody;
        EXPECT_EQ(saveAsNobody(link), ours ? 0 : rt::errPermissionDenied) << "link of " << owner;
        EXPECT_EQ(dir.read("target"), ours ? kNew : "old") << "link of " << owner;
    }
}

// The same for a link that stands for a directory on the way to the file:
// a third user's is not followed, ours and the directory owner's are.
TEST_F(AsOtherUserTest, OnlyOurOwnDirectoryLinksAreFollowedInASharedStickyDirectory) {
    ::mkdir((dir / "shared").c_str(), 01777);
    ::chmod((dir / "shared").c_str(), 01777);
    ::mkdir((dir / "private").c_str(), 0777);
    ::chmod((dir / "private").c_str(), 0777);
    for (uid_t owner : {kSomeoneElse, kNobody, uid_t{0}}) {
        dir.write("private/settings", "old");
        ::chmod((dir / "private/settings").c_str(), 0666);
        const std::string link = dir / "shared/link";
        ::unlink(link.c_str());
        ASSERT_EQ(::symlink("../private", link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
        for (const char* name : {"settings", "created"}) {
            const bool followed = owner != kSomeoneElse;
            EXPECT_EQ(saveAsNobody(link + "/" + name), followed ? 0 : rt::errPermissionDenied)
                << name << " through a link of " << owner;
        }
        const bool followed = owner != kSomeoneElse;
        EXPECT_EQ(dir.read("private/settings"), followed ? kNew : "old") << "link of " << owner;
        EXPECT_EQ(dir.read("private/created").has_value(), followed) << "link of " << owner;
        ::unlink((dir / "private/created").c_str());
    }
}

}  // namespace
