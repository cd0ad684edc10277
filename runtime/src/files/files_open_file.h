// What the file table keeps for one open file, and the output file's steps,
// shared by the sources of the file table.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "rt/files.h"

namespace rt::detail {

struct OpenFile {
    enum class Mode { Input, Output };

    OpenFile(Mode m, int descriptor) : mode(m), fd(descriptor) {}

    Mode mode;
    // Input: the file read. Output: the temporary file, -1 when there is none.
    int fd;

    // Input: what has been read from the file and not yet consumed.
    std::array<char, 4096> in{};
    size_t inPos = 0;
    size_t inLen = 0;
    bool atEnd = false;

    // Output: the file that is replaced at close, the temporary file that
    // replaces it, and the bytes not yet handed to the file system.
    std::string target;
    std::string temp;
    std::array<char, 512> out{};
    size_t outLen = 0;
    // Everything written so far, for the file that is rewritten in place.
    std::string text;
    // The existing target, open for writing; -1 when there was none.
    int targetFd = -1;
    // The target can be read back, to be put back should a rewrite fail,
    // and is not a stranger's file in a shared directory.
    bool mayRewrite = false;
    // The target is rewritten at close instead of replaced.
    bool inPlace = false;
};

[[noreturn]] void raiseErrno(int err);
std::string directoryOf(const std::string& path);

// Anyone may add a name to a sticky world-writable directory; one there is
// trusted only when it belongs to us or to the directory's owner.
bool plantedInSharedDirectory(const std::string& path, uid_t owner);

// Follows symbolic links to the file that is really written; a link in a
// sticky world-writable directory is followed only when it belongs to us or
// to the directory's owner (70 otherwise). Returns whether that file exists,
// with its status in `st`.
bool resolveTarget(std::string& path, struct stat& st);

// Creates the temporary file for `path`, or settles on writing in place;
// raises on refusal.
std::unique_ptr<OpenFile> createOutput(FileSystem& fs, const std::string& path);
// Hands the buffered bytes on; raises on failure.
void flushOutput(FileSystem& fs, OpenFile& file);
// Puts what was written in place of the target; on failure the target is as
// it was and the error is raised. Every descriptor is closed either way.
void commitOutput(FileSystem& fs, OpenFile& file);
// Closes everything and removes the temporary file; the target is not touched.
void dropOutput(FileSystem& fs, OpenFile& file) noexcept;

// One write of `text` over the start of the file open as `fd`, cut to its
// length and synced; on any failure the old bytes are written back and the
// error raised.
void rewriteInPlace(FileSystem& fs, int fd, const std::string& text);

}  // namespace rt::detail
