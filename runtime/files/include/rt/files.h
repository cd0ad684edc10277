// Sequential text files under file numbers 1..255: integers written one per
// line, integer fields read one at a time.
//
// An output file is written to a temporary file beside its target and only
// replaces the target when it is closed, so a failed or abandoned write
// leaves the old file as it was. Where a rename would lose something (a
// directory we may not write, a second name, an owner we cannot give the new
// file) the target is rewritten in place at close instead, and put back as
// it was if that fails; the signals that can be held wait until that
// rewrite is on disk.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {

namespace detail {
struct OpenFile;
}

// Every call the files layer makes of the operating system, so that tests
// can make any one of them fail. Each returns 0 or an errno value. The *At
// calls name a file relative to an open directory, as openat(2) does. Only
// the signal handler's unlink (rt/internal/pending_temp_file.h) goes around
// it, since a handler may call nothing but the system itself.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // openAt relative to the current directory.
    int open(const std::string& path, int flags, unsigned mode, int& fd);
    virtual int openAt(int dir, const std::string& name, int flags, unsigned mode, int& fd);
    virtual int read(int fd, char* buffer, size_t size, size_t& got);
    virtual int write(int fd, const char* data, size_t size, size_t& written);
    virtual int fsync(int fd);
    virtual int close(int fd);
    // Within one directory.
    virtual int renameAt(int dir, const std::string& from, const std::string& to);
    virtual int unlinkAt(int dir, const std::string& name);
    virtual int pread(int fd, char* buffer, size_t size, off_t offset, size_t& got);
    virtual int pwrite(int fd, const char* data, size_t size, off_t offset, size_t& written);
    virtual int ftruncate(int fd, off_t length);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fstat(int fd, struct stat& st);
    // `flags` as fstatat(2) takes them (AT_SYMLINK_NOFOLLOW, AT_EMPTY_PATH).
    virtual int statAt(int dir, const std::string& name, struct stat& st, int flags);
    // Does not follow a final symbolic link.
    int lstat(const std::string& path, struct stat& st);
    // The text of a link; ENAMETOOLONG for one longer than PATH_MAX.
    virtual int readLinkAt(int dir, const std::string& name, std::string& text);
    // A second descriptor of the same open file, closed on exec.
    virtual int duplicate(int fd, int& copy);
    // An exclusive lock on the open file, not waited for: EWOULDBLOCK while
    // another descriptor holds it.
    virtual int lockExclusive(int fd);
    // Every name in the directory but "." and ".."; a listing that breaks
    // off part way is a failure, not a shorter list.
    virtual int listDirectoryAt(int dir, const std::string& name, std::vector<std::string>& names);
    int listDirectory(const std::string& path, std::vector<std::string>& names);
    // The longest name the directory open as `dir` takes, as its file
    // system answers fpathconf(_PC_NAME_MAX); SIZE_MAX when it sets none.
    virtual int nameMax(int dir, size_t& max);
    // Whether no process has this id (kill(2) with signal 0 says ESRCH).
    virtual bool processGone(pid_t pid);
};

// The calls as the operating system makes them.
FileSystem& systemFileSystem();

// The run-time error for an errno value met opening, reading or writing.
int errorForErrno(int err);

class FileTable {
public:
    static constexpr int16_t kFirstNumber = 1;
    static constexpr int16_t kLastNumber = 255;

    explicit FileTable(FileSystem& fs = systemFileSystem());
    ~FileTable();  // abandons output files that were never closed
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // The lowest number not in use; 52 when every number is taken.
    int16_t freeFile() const;
    bool isOpen(int16_t number) const;

    static constexpr uint64_t kUnbounded = UINT64_MAX;

    // 52 for a number outside 1..255 or already open; the file's own
    // failures as 53, 70, 75 and the like. Only regular files are read.
    // A file longer than `maxBytes` is refused (75), at the open or, should
    // it grow while read, at the read that passes the bound.
    void openInput(int16_t number, const std::string& path, uint64_t maxBytes = kUnbounded);
    // As openInput, but where no file has that name (ENOENT) the number stays
    // free and the answer is false, raising nothing; every other failure is
    // raised as there.
    bool openInputIfPresent(int16_t number, const std::string& path, uint64_t maxBytes = kUnbounded);
    // Refuses a target that is read-only (70) or not a regular file (75).
    // Symbolic links are followed one name at a time, those on the way to
    // the file's directory as well as the file's own, and a final link's
    // target is what is replaced at close; a link in a sticky
    // world-writable directory that belongs neither to us nor to the
    // directory's owner is not followed (70). Temporary files that earlier
    // saves to the same name left in its directory, when their process is
    // gone, are removed.
    void openOutput(int16_t number, const std::string& path);

    // Sign (space or "-"), digits, a space, CR LF. 52 unless open for output.
    void writeIntegerLine(int16_t number, int16_t value);
    // The next field, converted. 52 unless open, 62 when open for output or
    // when the file ends before the field, 6 when the value does not fit.
    int16_t readIntegerField(int16_t number);

    // Commits an output file: flush, fsync and rename over the target, or
    // rewrite it in place. A failure raises its error with the number closed
    // all the same and the target as it was. A number not open, or outside
    // 1..255, does nothing.
    void close(int16_t number);
    // Drops an output file without touching its target; an input file is
    // simply closed.
    void abandon(int16_t number) noexcept;
    // Closes every file, committing output files; errors are swallowed
    // since nobody is left to report them to.
    void closeAll() noexcept;

    FileSystem& fileSystem() const { return fs_; }

private:
    detail::OpenFile* find(int16_t number) const;
    void claim(int16_t number) const;

    FileSystem& fs_;
    std::array<std::unique_ptr<detail::OpenFile>, kLastNumber + 1> files_;
};

// The file table of the program running on this thread. Each thread has
// its own, as it has its own runtime (a headless session is a thread), so
// file numbers, and the files open under them, are never shared between
// two programs; a runtime closes every file of its table when it ends.
FileTable& files();

}  // namespace rt
