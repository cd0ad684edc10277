// A save onto a file system that is really full, not one told to say so:
// a small tmpfs, filled up. The save fails with "Disk full" and the old
// file is there byte for byte, replaced or rewritten in place.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rt/error.h"
#include "rt/files.h"
#include "support/error_of.h"
#include "support/scratch_dir.h"

namespace {

using testing_support::errorOf;
using testing_support::ScratchDir;

class SmallTmpfs {
public:
    // Empty when it could be mounted, else why not.
    std::string mountError;

    SmallTmpfs() {
        if (::mount("huebench-full", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0)
            mountError = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + "; needs CAP_SYS_ADMIN)";
        else mounted_ = true;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    const ScratchDir& dir() const { return dir_; }

    // Writes a filler file until the file system refuses more.
    void fill() const {
        std::ofstream out(dir_ / "filler", std::ios::binary);
        const std::string page(4096, 'f');
        while (out.write(page.data(), static_cast<std::streamsize>(page.size())) && out.flush()) {}
    }

private:
    ScratchDir dir_;
    bool mounted_ = false;
};

TEST(FullDisk, ASaveThatDoesNotFitLeavesTheOldFileByteForByte) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced");
        SmallTmpfs fs;
        if (!fs.mountError.empty()) GTEST_SKIP() << fs.mountError;
        const ScratchDir& dir = fs.dir();
        const std::string old = " 1 \r\n 2 \r\n";
        dir.write("settings", old);
        if (inPlace) {
            ASSERT_EQ(::link((dir / "settings").c_str(), (dir / "other").c_str()), 0);
        }
        fs.fill();

        rt::FileTable table;
        // Longer than a page, so that it needs blocks the full disk has not.
        const int error = errorOf([&] {
            table.openOutput(1, dir / "settings");
            for (int i = 0; i < 2000; ++i) table.writeIntegerLine(1, 12345);
            table.close(1);
        });
        EXPECT_EQ(error, rt::errDiskFull);
        // As the program does with a save that failed part way.
        table.abandon(1);
        EXPECT_EQ(dir.read("settings"), old);
        std::vector<std::string> expected = {"filler", "settings"};
        if (inPlace) expected.insert(expected.begin() + 1, "other");
        EXPECT_EQ(dir.names(), expected);
    }
}

}  // namespace
