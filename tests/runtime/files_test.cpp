#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rt/error.h"
#include "rt/files.h"
#include "rt/internal/files_numeric.h"
#include "support/as_other_user.h"
#include "support/faulty_file_system.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/error_of.h"

namespace {

using testing_support::FaultyFileSystem;
using testing_support::inodeOf;
using testing_support::kNobody;
using testing_support::ScratchDir;

using testing_support::errorOf;

// Reads up to `count` fields and shows them as "1 2 0 E62".
std::string readFields(rt::FileTable& table, int16_t number, int count) {
    std::string shown;
    for (int i = 0; i < count; ++i) {
        if (!shown.empty()) shown += ' ';
        try {
            shown += std::to_string(table.readIntegerField(number));
        } catch (const rt::RuntimeError& e) {
            return shown + "E" + std::to_string(e.number());
        }
    }
    return shown;
}

class FileTableTest : public ::testing::Test {
protected:
    std::string fieldsOf(const std::string& bytes, int count) {
        dir.write("in", bytes);
        rt::FileTable table;
        table.openInput(1, dir / "in");
        return readFields(table, 1, count);
    }

    ScratchDir dir;
};

TEST(NumericField, Conversion) {
    struct Case {
        std::string text;
        int expected;  // the value, or -(error number) when `fails`
        bool fails = false;
    };
    const Case cases[] = {
        {"7", 7},
        {"-1", -1},
        {"+5", 5},
        {"007", 7},
        {"-32768", -32768},
        {"32767", 32767},
        {"32768", 6, true},
        {"-32769", 6, true},
        {"7.5", 8},
        {"6.5", 6},
        {"-6.5", -6},
        {"-0.5", 0},
        {"0.5000001", 1},
        {"2.49999", 2},
        {".5", 0},
        {"1.5", 2},
        {"32767.4", 32767},
        {"32767.5", 6, true},
        {"-32768.5", -32768},
        {"-32768.6", 6, true},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {".", 0},
        {"\t 9", 9},
        {"1E3", 1000},
        {"1e3", 1000},
        {"1D2", 100},
        {"1E", 1},
        {"1E+", 1},
        {"2.5E1", 25},
        {"100000E-3", 100},
        {"0.0001E4", 1},
        {"1E5", 6, true},
        {"0E99999999999999999999", 0},
        {"1E-99999999999999999999", 0},
        {"1.2.3", 1},
        {"&HFFFF", -1},
        {"&hff", 255},
        {"&H8000", -32768},
        {"&H7FFF", 32767},
        {"&H0000000001", 1},
        {"&H10000", 6, true},
        {"&O177777", -1},
        {"&o17", 15},
        {"&O8", 0},
        {"&H", 0},
        {"&", 0},
        {"&X1", 0},
        {"-&H1", 0},
        {std::string("\0" "5", 2), 0},
        {std::string("5\0" "5", 3), 5},
        {"\xB0" "5", 0},
        {"5\n6", 5},
    };
    for (const auto& c : cases) {
        const int got = [&] {
            try {
                return int{rt::NumericField::convert(c.text)};
            } catch (const rt::RuntimeError& e) {
                return -e.number();
            }
        }();
        EXPECT_EQ(got, c.fails ? -c.expected : c.expected) << "field \"" << c.text << "\"";
    }
}

TEST(NumericField, LongFieldsKeepTheirValue) {
    const std::string zeros(1 << 20, '0');
    EXPECT_EQ(rt::NumericField::convert(zeros + "7"), 7);
    EXPECT_EQ(rt::NumericField::convert("0." + zeros + "9E" + std::to_string(zeros.size() + 1)), 9);
    EXPECT_EQ(rt::NumericField::convert("2.5" + zeros), 2);
    EXPECT_EQ(rt::NumericField::convert("2.5" + zeros + "1"), 3);
    EXPECT_EQ(errorOf([&] { rt::NumericField::convert("1" + zeros); }), rt::errOverflow);
}

TEST_F(FileTableTest, FieldSeparators) {
    struct Case {
        std::string bytes;
        std::string fields;
    };
    const Case cases[] = {
        {" 15 \r\n 7 \r\n-1 \r\n", "15 7 -1 E62"},
        {"15,7,-1", "15 7 -1 E62"},
        {"15 7 -1", "15 7 -1 E62"},
        {"1 ,2", "1 2 E62"},
        {"1   \r\n2", "1 2 E62"},
        {"1 x", "1 0 E62"},
        {"1\r2", "1 2 E62"},
        {"1\r\n\r\n2", "1 0 2 E62"},
        {"1,,2", "1 0 2 E62"},
        {"1,\r\n", "1 0 E62"},
        {"1,", "1 E62"},
        {"1 ", "1 E62"},
        {"", "E62"},
        {"    ", "E62"},
        {"1\n2\n", "1 E62"},
        {"\n", "0 E62"},
        {"7.5,6.5,12abc,abc,&HFFFF,1E3,32768,5", "8 6 12 0 -1 1000 E6"},
        {"\r\n\r\n", "0 0 E62"},
        {std::string("\0\0,1", 4), "0 1 E62"},
    };
    for (const auto& c : cases) EXPECT_EQ(fieldsOf(c.bytes, 10), c.fields) << "file \"" << c.bytes << "\"";
}

TEST_F(FileTableTest, WritesSignDigitsSpaceCrLf) {
    rt::FileTable table;
    table.openOutput(1, dir / "out");
    for (int16_t v : {0, 7, 176, -1, 32767, -32768}) table.writeIntegerLine(1, v);
    table.close(1);
    EXPECT_EQ(dir.read("out"), " 0 \r\n 7 \r\n 176 \r\n-1 \r\n 32767 \r\n-32768 \r\n");
}

TEST_F(FileTableTest, FileNumbers) {
    dir.write("in", "1");
    rt::FileTable table;
    EXPECT_EQ(table.freeFile(), 1);
    table.openInput(1, dir / "in");
    table.openOutput(2, dir / "out");
    EXPECT_EQ(table.freeFile(), 3);
    table.close(1);
    EXPECT_EQ(table.freeFile(), 1);

    const std::pair<const char*, std::function<void()>> misuse[] = {
        {"open 0", [&] { table.openInput(0, dir / "in"); }},
        {"open 256", [&] { table.openInput(256, dir / "in"); }},
        {"open -1", [&] { table.openOutput(-1, dir / "out2"); }},
        {"open twice", [&] { table.openInput(2, dir / "in"); }},
        {"read closed", [&] { table.readIntegerField(1); }},
        {"read 0", [&] { table.readIntegerField(0); }},
        {"write closed", [&] { table.writeIntegerLine(3, 1); }},
        {"write 300", [&] { table.writeIntegerLine(300, 1); }},
    };
    for (const auto& [what, f] : misuse) EXPECT_EQ(errorOf(f), rt::errBadFileNameOrNumber) << what;

    table.openInput(1, dir / "in");
    EXPECT_EQ(errorOf([&] { table.writeIntegerLine(1, 5); }), rt::errBadFileNameOrNumber);
    EXPECT_EQ(errorOf([&] { table.readIntegerField(2); }), rt::errInputPastEndOfFile);

    for (int16_t n : {int16_t{3}, int16_t{0}, int16_t{256}, int16_t{-5}}) {
        EXPECT_EQ(errorOf([&] { table.close(n); }), 0) << n;
        EXPECT_EQ(errorOf([&] { table.abandon(n); }), 0) << n;
    }
    table.closeAll();
    EXPECT_FALSE(table.isOpen(1));
    EXPECT_FALSE(table.isOpen(2));
    EXPECT_EQ(dir.read("out"), "") << "closeAll commits";
}

TEST_F(FileTableTest, NoFreeNumberRaises52) {
    dir.write("in", "1");
    rt::FileTable table;
    for (int16_t n = 1; n <= 255; ++n) table.openInput(n, dir / "in");
    EXPECT_EQ(errorOf([&] { table.freeFile(); }), rt::errBadFileNameOrNumber);
}

TEST_F(FileTableTest, InputOpenFailures) {
    ::mkdir((dir / "folder").c_str(), 0755);
    ::mkfifo((dir / "fifo").c_str(), 0644);
    dir.write("plain", "1");
    FaultyFileSystem fs;
    fs.openError = [](const std::string& path, int) { return path.ends_with("locked") ? EACCES : 0; };
    dir.write("locked", "1");
    rt::FileTable table(fs);

    const std::pair<std::string, int> cases[] = {
        {dir / "missing", rt::errFileNotFound},
        {dir / "missing/deeper", rt::errFileNotFound},
        {dir / "folder", rt::errPathFileAccess},
        {dir / "fifo", rt::errPathFileAccess},
        {dir / "plain/deeper", rt::errPathFileAccess},
        {dir / "locked", rt::errPermissionDenied},
        {"", rt::errBadFileNameOrNumber},
    };
    for (const auto& [path, error] : cases) {
        EXPECT_EQ(errorOf([&, &p = path] { table.openInput(1, p); }), error) << path;
        EXPECT_FALSE(table.isOpen(1)) << path;
        // Only a name that no file has is an answer rather than an error.
        bool opened = true;
        EXPECT_EQ(errorOf([&, &p = path] { opened = table.openInputIfPresent(1, p); }),
                  error == rt::errFileNotFound ? 0 : error)
            << path;
        EXPECT_EQ(opened, error != rt::errFileNotFound) << path;
        EXPECT_FALSE(table.isOpen(1)) << path;
    }
    EXPECT_TRUE(table.openInputIfPresent(1, dir / "plain"));
    EXPECT_EQ(table.readIntegerField(1), 1);
}

TEST_F(FileTableTest, ReadFailureRaisesAndLeavesTheFileClosable) {
    dir.write("in", "1,2");
    FaultyFileSystem fs;
    fs.readError = EIO;
    rt::FileTable table(fs);
    table.openInput(1, dir / "in");
    EXPECT_EQ(errorOf([&] { table.readIntegerField(1); }), rt::errPathFileAccess);
    table.close(1);
    EXPECT_FALSE(table.isOpen(1));
}

TEST_F(FileTableTest, AHugeFieldIsReadInBoundedMemory) {
    dir.write("in", "");
    FaultyFileSystem fs;
    constexpr size_t kZeros = size_t{1} << 28;  // far past any buffer
    size_t served = 0;
    const std::string tail = "7\r\n8";
    fs.readSource = [&](char* buffer, size_t size) {
        size_t n = 0;
        if (served < kZeros) {
            n = std::min(size, kZeros - served);
            std::memset(buffer, '0', n);
        } else {
            n = std::min(size, kZeros + tail.size() - served);
            tail.copy(buffer, n, served - kZeros);
        }
        served += n;
        return n;
    };
    rt::FileTable table(fs);
    table.openInput(1, dir / "in");
    EXPECT_EQ(readFields(table, 1, 3), "7 8 E62");
}

TEST_F(FileTableTest, AFileThatShrinksWhileReadJustEndsSooner) {
    const std::string longField(100000, '0');
    dir.write("in", " 1 \r\n" + longField + "5\r\n 9 \r\n");
    rt::FileTable table;
    table.openInput(1, dir / "in");
    EXPECT_EQ(table.readIntegerField(1), 1);
    ASSERT_EQ(::truncate((dir / "in").c_str(), 5000), 0);
    const std::string rest = readFields(table, 1, 3);
    EXPECT_TRUE(rest == "0 E62" || rest == "5 9 E62") << rest;
}

// A bound far above any file the caller means to read: a longer file is
// refused at the open, and one that grows past it while read at the read.
TEST_F(FileTableTest, AFileLongerThanItsBoundIsRefused) {
    constexpr uint64_t kBound = 64 * 1024;
    struct Case {
        const char* what;
        off_t size;
        int error;
    };
    const Case cases[] = {
        {"as long as the bound", off_t{kBound}, 0},
        {"a byte longer", off_t{kBound} + 1, rt::errPathFileAccess},
        {"16 GiB, sparse", off_t{16} << 30, rt::errPathFileAccess},
    };
    for (const auto& c : cases) {
        dir.write("in", " 7 \r\n");
        ASSERT_EQ(::truncate((dir / "in").c_str(), c.size), 0) << c.what;
        rt::FileTable table;
        EXPECT_EQ(errorOf([&] { table.openInput(1, dir / "in", kBound); }), c.error) << c.what;
        EXPECT_EQ(table.isOpen(1), c.error == 0) << c.what;
    }

    dir.write("in", "");
    FaultyFileSystem fs;
    size_t served = 0;
    fs.readSource = [&](char* buffer, size_t size) {
        std::memset(buffer, '0', size);
        served += size;
        return size;
    };
    rt::FileTable table(fs);
    table.openInput(1, dir / "in", kBound);
    EXPECT_EQ(errorOf([&] { table.readIntegerField(1); }), rt::errPathFileAccess);
    EXPECT_LE(served, kBound + 4096) << "read on past the bound";
    table.close(1);
}

class OutputFileTest : public FileTableTest {
protected:
    void SetUp() override { dir.write("target", "old contents"); }

    std::string target() const { return dir / "target"; }
    // Writes the values 0..count-1, one per line, and closes.
    int save(rt::FileTable& table, int count = 21) const {
        return errorOf([&] {
            table.openOutput(1, target());
            for (int16_t i = 0; i < count; ++i) table.writeIntegerLine(1, i);
            table.close(1);
        });
    }
    static std::string lines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += " " + std::to_string(i) + " \r\n";
        return text;
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& n : dir.names())
            if (n != "target") out.push_back(n);
        return out;
    }
};

TEST_F(OutputFileTest, NothingReplacesTheTargetBeforeClose) {
    rt::FileTable table;
    table.openOutput(1, target());
    table.writeIntegerLine(1, 5);
    EXPECT_EQ(dir.read("target"), "old contents");
    table.abandon(1);
    EXPECT_EQ(dir.read("target"), "old contents");
    EXPECT_TRUE(leftovers().empty());

    table.openOutput(1, target());
    table.writeIntegerLine(1, 5);
    table.close(1);
    EXPECT_EQ(dir.read("target"), " 5 \r\n");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(OutputFileTest, AFailedCommitKeepsTheOldFileAndClosesTheNumber) {
    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> fault;
        int error;
    };
    const Case cases[] = {
        {"disk full half way", [](FaultyFileSystem& fs) { fs.writeBudget = 12; }, rt::errDiskFull},
        {"write error", [](FaultyFileSystem& fs) { fs.writeBudget = 0;
             fs.writeError = EIO; },
         rt::errPathFileAccess},
        {"fsync error", [](FaultyFileSystem& fs) { fs.fsyncError = EIO; }, rt::errPathFileAccess},
        {"quota at close", [](FaultyFileSystem& fs) { fs.closeError = EDQUOT; }, rt::errDiskFull},
        {"rename failed", [](FaultyFileSystem& fs) { fs.renameError = EIO; }, rt::errPathFileAccess},
    };
    for (const auto& c : cases) {
        FaultyFileSystem fs;
        rt::FileTable table(fs);
        table.openOutput(1, target());
        for (int16_t i = 0; i < 21; ++i) table.writeIntegerLine(1, i);
        c.fault(fs);
        EXPECT_EQ(errorOf([&] { table.close(1); }), c.error) << c.what;
        EXPECT_FALSE(table.isOpen(1)) << c.what;
        EXPECT_EQ(errorOf([&] { table.close(1); }), 0) << c.what;
        EXPECT_EQ(dir.read("target"), "old contents") << c.what;
        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(OutputFileTest, ALongFileFailsWhileWriting) {
    FaultyFileSystem fs;
    fs.writeBudget = 100;
    rt::FileTable table(fs);
    table.openOutput(1, target());
    int error = 0;
    for (int i = 0; i < 1000 && error == 0; ++i) error = errorOf([&] { table.writeIntegerLine(1, 12345); });
    EXPECT_EQ(error, rt::errDiskFull);
    table.abandon(1);
    EXPECT_EQ(dir.read("target"), "old contents");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(OutputFileTest, RefusedTargets) {
    ::chmod(target().c_str(), 0444);
    ::mkdir((dir / "folder").c_str(), 0755);
    ::mkfifo((dir / "fifo").c_str(), 0644);
    ::symlink("folder", (dir / "link-to-folder").c_str());
    ::symlink("loop", (dir / "loop").c_str());
    const std::pair<std::string, int> cases[] = {
        {target(), rt::errPermissionDenied},
        {dir / "folder", rt::errPathFileAccess},
        {dir / "fifo", rt::errPathFileAccess},
        {dir / "link-to-folder", rt::errPathFileAccess},
        {dir / "loop", rt::errPathFileAccess},
        {dir / "missing/file", rt::errFileNotFound},
    };
    const auto before = dir.names();
    rt::FileTable table;
    for (const auto& [path, error] : cases) {
        EXPECT_EQ(errorOf([&, &p = path] { table.openOutput(1, p); }), error) << path;
        EXPECT_FALSE(table.isOpen(1)) << path;
    }
    EXPECT_EQ(dir.names(), before);
    EXPECT_EQ(dir.read("target"), "old contents");
}

TEST_F(OutputFileTest, ALinkStaysALinkAndModeAndContentMoveToItsTarget) {
    ::mkdir((dir / "real").c_str(), 0755);
    dir.write("real/settings", "old");
    ::chmod((dir / "real/settings").c_str(), 0640);
    ::symlink("real/settings", (dir / "link").c_str());
    ::symlink("real/new", (dir / "dangling").c_str());

    rt::FileTable table;
    table.openOutput(1, dir / "link");
    table.writeIntegerLine(1, 3);
    table.close(1);
    table.openOutput(1, dir / "dangling");
    table.writeIntegerLine(1, 4);
    table.close(1);

    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat((dir / "real/settings").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.read("real/settings"), " 3 \r\n");
    EXPECT_EQ(dir.read("real/new"), " 4 \r\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"dangling", "link", "real", "target"}));
}

// Where a rename would lose something the file is rewritten where it
// stands: same inode, every name in step, the old bytes past the new end cut.
TEST_F(OutputFileTest, WhereARenameWouldLoseSomethingTheFileIsRewrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
    const auto refuseTemp = [](int err) {
        return [err](const std::string& path, int flags) { return (flags & O_CREAT) && path.ends_with(".tmp") ? err : 0; };
    };
    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> fault;
        bool secondName = false;
    };
    const Case cases[] = {
        {"a second name", [](FaultyFileSystem&) {}, true},
        {"directory refuses new files", [&](FaultyFileSystem& fs) { fs.openError = refuseTemp(EACCES); }},
        {"no permission for new files", [&](FaultyFileSystem& fs) { fs.openError = refuseTemp(EPERM); }},
        {"read-only file system", [&](FaultyFileSystem& fs) { fs.openError = refuseTemp(EROFS); }},
        {"owner cannot be kept", [](FaultyFileSystem& fs) { fs.fchownError = EPERM; }},
        {"rename refused", [](FaultyFileSystem& fs) { fs.renameError = EACCES; }},
        {"target mounted on its own", [](FaultyFileSystem& fs) { fs.renameError = EBUSY; }},
    };
    for (const auto& c : cases) {
        dir.write("target", std::string(300, 'x'));
        // Someone else's file, so that keeping the owner takes a chown.
        ASSERT_EQ(::chown(target().c_str(), 4321, 4321), 0);
        ::unlink((dir / "other").c_str());
        if (c.secondName) {
            ASSERT_EQ(::link(target().c_str(), (dir / "other").c_str()), 0);
        }
        const ino_t before = inodeOf(target());
        FaultyFileSystem fs;
        c.fault(fs);
        rt::FileTable table(fs);
        EXPECT_EQ(save(table), 0) << c.what;
        EXPECT_EQ(inodeOf(target()), before) << c.what;
        EXPECT_EQ(dir.read("target"), lines(21)) << c.what;
        if (c.secondName) {
            EXPECT_EQ(dir.read("other"), lines(21)) << c.what;
        }
        struct stat st {};
        ::stat(target().c_str(), &st);
        EXPECT_EQ(st.st_uid, 4321u) << c.what;
        EXPECT_EQ(leftovers(), c.secondName ? std::vector<std::string>{"other"} : std::vector<std::string>{})
            << c.what;
    }
}

TEST_F(OutputFileTest, AFailedRewriteInPlacePutsTheOldBytesBack) {
    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> fault;
        int error;
    };
    const Case cases[] = {
        {"disk full part way", [](FaultyFileSystem& fs) { fs.pwriteFailures = 1;
             fs.pwriteKeeps = 40; },
         rt::errDiskFull},
        {"write error", [](FaultyFileSystem& fs) { fs.pwriteFailures = 1;
             fs.pwriteError = EIO; },
         rt::errPathFileAccess},
        {"cut refused", [](FaultyFileSystem& fs) { fs.ftruncateFailures = 1; }, rt::errPathFileAccess},
        {"fsync error", [](FaultyFileSystem& fs) { fs.fsyncError = EIO; }, rt::errPathFileAccess},
    };
    // Old files shorter and longer than the new text.
    for (const std::string& old : {std::string("old contents"), std::string(300, 'x')}) {
        for (const auto& c : cases) {
            dir.write("target", old);
            ::unlink((dir / "other").c_str());
            ASSERT_EQ(::link(target().c_str(), (dir / "other").c_str()), 0);
            FaultyFileSystem fs;
            c.fault(fs);
            rt::FileTable table(fs);
            EXPECT_EQ(save(table), c.error) << c.what << ", old size " << old.size();
            EXPECT_FALSE(table.isOpen(1)) << c.what;
            EXPECT_EQ(dir.read("target"), old) << c.what << ", old size " << old.size();
            EXPECT_EQ(leftovers(), std::vector<std::string>{"other"}) << c.what;
        }
    }
}

// A file too long to hold is rewritten in place all the same, holding no
// more than its first 64 KiB: a failure before the cut puts it back whole,
// one after the cut its start and its length, the rest as zeros.
TEST_F(OutputFileTest, ARewriteInPlaceHoldsOnlyTheStartOfAHugeFile) {
    constexpr off_t kHuge = off_t{1} << 30;
    constexpr size_t kHeld = 64 * 1024;
    const auto bytesAt = [&](off_t offset, size_t n) {
        std::string out(n, '?');
        const int fd = ::open(target().c_str(), O_RDONLY);
        const ssize_t got = ::pread(fd, out.data(), n, offset);
        ::close(fd);
        out.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return out;
    };
    struct Case {
        const char* what;
        std::function<void(FaultyFileSystem&)> fault;
        int error;
        std::string pastTheHeldStart;  // the bytes at kHeld, after
    };
    const Case cases[] = {
        {"saved", [](FaultyFileSystem&) {}, 0, ""},
        {"disk full before the cut", [](FaultyFileSystem& fs) { fs.pwriteFailures = 1;
             fs.pwriteKeeps = 40; },
         rt::errDiskFull, "xxxx"},
        {"sync failed before the cut", [](FaultyFileSystem& fs) { fs.fsyncError = EIO; }, rt::errPathFileAccess,
         "xxxx"},
        {"sync failed after the cut", [](FaultyFileSystem& fs) { fs.fsyncsBeforeError = 1;
             fs.fsyncError = EIO; },
         rt::errPathFileAccess, std::string(4, '\0')},
    };
    for (const auto& c : cases) {
        dir.write("target", std::string(2 * kHeld, 'x'));
        ASSERT_EQ(::truncate(target().c_str(), kHuge), 0);
        ::unlink((dir / "other").c_str());
        ASSERT_EQ(::link(target().c_str(), (dir / "other").c_str()), 0);
        FaultyFileSystem fs;
        c.fault(fs);
        rt::FileTable table(fs);
        EXPECT_EQ(save(table), c.error) << c.what;
        EXPECT_LE(fs.preadTotal, kHeld + 1) << c.what;
        struct stat st {};
        ::stat(target().c_str(), &st);
        if (c.error == 0) {
            EXPECT_EQ(dir.read("target"), lines(21)) << c.what;
        } else {
            EXPECT_EQ(st.st_size, kHuge) << c.what;
            EXPECT_EQ(bytesAt(0, kHeld), std::string(kHeld, 'x')) << c.what;
            EXPECT_EQ(bytesAt(kHeld, 4), c.pastTheHeldStart) << c.what;
        }
    }
}

// The links an attacker could plant: anyone may add one to a sticky
// world-writable directory, but only its owner's and the directory owner's
// are followed there, whether the link is the file's own name or one of
// the directories on the way to it.
TEST_F(OutputFileTest, LinksInSharedDirectories) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links away";
    dir.write("secret", "secret");
    ::chmod((dir / "secret").c_str(), 0600);
    struct Case {
        const char* what;
        mode_t dirMode;
        uid_t dirOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"someone else's link, sticky shared directory", 01777, 0, kNobody, false},
        {"our own link there", 01777, 0, 0, true},
        {"the directory owner's link", 01777, kNobody, kNobody, true},
        {"shared but not sticky", 0777, 0, kNobody, true},
        {"sticky but not world-writable", 01775, 0, kNobody, true},
    };
    // What the planted link says, and what is saved through our own link
    // "mine", which leads to it: the planted link as the file's name, or
    // as a directory on the way.
    struct Route {
        const char* linkText;
        const char* saved;
        const char* written;
    };
    const Route routes[] = {
        {"../secret", "mine", "secret"},
        {"../created", "mine", "created"},
        {"..", "mine/secret", "secret"},
        {"..", "mine/created", "created"},
    };
    for (const auto& c : cases) {
        for (const auto& r : routes) {
            std::filesystem::remove_all(dir / "shared");
            ::unlink((dir / "created").c_str());
            ::mkdir((dir / "shared").c_str(), 0755);
            ::chmod((dir / "shared").c_str(), c.dirMode);
            ASSERT_EQ(::chown((dir / "shared").c_str(), c.dirOwner, 0), 0);
            ASSERT_EQ(::symlink(r.linkText, (dir / "shared/link").c_str()), 0);
            ASSERT_EQ(::lchown((dir / "shared/link").c_str(), c.linkOwner, 0), 0);
            // Reached through a link of our own in a private directory.
            ::unlink((dir / "mine").c_str());
            ASSERT_EQ(::symlink("shared/link", (dir / "mine").c_str()), 0);
            dir.write("secret", "secret");

            rt::FileTable table;
            const int error = errorOf([&] {
                table.openOutput(1, dir / r.saved);
                table.writeIntegerLine(1, 1);
                table.close(1);
            });
            const std::string what = std::string(c.what) + ", saving " + r.saved + " through " + r.linkText;
            if (c.followed) {
                EXPECT_EQ(error, 0) << what;
                EXPECT_EQ(dir.read(r.written), " 1 \r\n") << what;
            } else {
                EXPECT_EQ(error, rt::errPermissionDenied) << what;
                EXPECT_EQ(dir.read("secret"), "secret") << what;
                EXPECT_FALSE(dir.read("created")) << what;
                EXPECT_EQ(dir.names(), (std::vector<std::string>{"mine", "secret", "shared", "target"})) << what;
            }
        }
    }
}

// A second name in a shared sticky directory could have been planted to
// reach any file: there the file is rewritten in place only when it is ours
// or the directory owner's, and otherwise the name alone is replaced.
TEST_F(OutputFileTest, ASecondNamePlantedInASharedDirectoryIsReplacedNotWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
    for (const uid_t owner : {uid_t{0}, kNobody}) {
        std::filesystem::remove_all(dir / "shared");
        ::mkdir((dir / "shared").c_str(), 01777);
        ::chmod((dir / "shared").c_str(), 01777);
        dir.write("secret", "secret");
        ASSERT_EQ(::chown((dir / "secret").c_str(), owner, owner), 0);
        ASSERT_EQ(::link((dir / "secret").c_str(), (dir / "shared/settings").c_str()), 0);
        rt::FileTable table;
        EXPECT_EQ(errorOf([&] {
                      table.openOutput(1, dir / "shared/settings");
                      table.writeIntegerLine(1, 1);
                      table.close(1);
                  }),
                  0);
        EXPECT_EQ(dir.read("shared/settings"), " 1 \r\n") << "owner " << owner;
        EXPECT_EQ(dir.read("secret"), owner == 0 ? " 1 \r\n" : "secret") << "owner " << owner;
    }
}

}  // namespace
