// Rewriting a file where it stands, for the files a rename cannot replace
// without losing something. The new text goes over the old in one write and
// the rest is cut off after it, so a process killed in between leaves the
// whole new text in front, followed by old bytes a reader never reaches.
#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "files_open_file.h"
#include "rt/error.h"

namespace rt::detail {

namespace {

int readAll(FileSystem& fs, int fd, std::string& bytes) {
    struct stat st {};
    try {
        if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
        char chunk[65536];
        for (;;) {
            size_t got = 0;
            if (int err = fs.pread(fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()), got)) return err;
            if (got == 0) return 0;
            bytes.append(chunk, got);
        }
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

// Best effort: nothing better is left to do if this fails too.
void restore(FileSystem& fs, int fd, const std::string& old) noexcept {
    size_t done = 0;
    while (done < old.size()) {
        size_t written = 0;
        if (fs.pwrite(fd, old.data() + done, old.size() - done, static_cast<off_t>(done), written) != 0 ||
            written == 0)
            break;
        done += written;
    }
    fs.ftruncate(fd, static_cast<off_t>(old.size()));
    fs.fsync(fd);
}

}  // namespace

void rewriteInPlace(FileSystem& fs, int fd, const std::string& text) {
    std::string old;
    if (int err = readAll(fs, fd, old)) raiseErrno(err);

    size_t written = 0;
    int err = fs.pwrite(fd, text.data(), text.size(), 0, written);
    if (err == 0 && written != text.size()) err = ENOSPC;
    if (err == 0) err = fs.ftruncate(fd, static_cast<off_t>(text.size()));
    if (err == 0) err = fs.fsync(fd);
    if (err != 0) {
        restore(fs, fd, old);
        raiseErrno(err);
    }
}

}  // namespace rt::detail
