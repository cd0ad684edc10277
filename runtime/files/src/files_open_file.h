// What the file table keeps for one open file, and the output file's steps,
// shared by the sources of the file table.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>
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

    // Input: what has been read from the file and not yet consumed, and
    // how much may be read in all.
    std::array<char, 4096> in{};
    size_t inPos = 0;
    size_t inLen = 0;
    bool atEnd = false;
    uint64_t inTotal = 0;
    uint64_t inLimit = FileTable::kUnbounded;

    // Output: the directory of the file that is replaced at close, held
    // open so that every later step acts on the one the walk reached, and
    // the file's name in it.
    int dir = -1;
    struct stat dirStatus {};
    std::string name;
    // The temporary file that replaces it, and a second descriptor of it
    // that holds its lock until it is renamed or removed.
    std::string temp;
    int tempLock = -1;
    // The bytes not yet handed to the file system.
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

// Anyone may add a name to a sticky world-writable directory; one there is
// trusted only when it belongs to us or to the directory's owner.
bool plantedInSharedDirectory(const struct stat& dir, uid_t owner);

// Where an output file is written: a name in a directory held open.
struct Target {
    int dir = -1;  // an O_PATH descriptor, the caller's to close
    struct stat dirStatus {};
    std::string name;
    bool exists = false;
    struct stat status {};  // of the file itself, when it exists
};

// Walks `path` one name at a time, following symbolic links by hand to the
// file that is really written; a link in a sticky world-writable directory
// is followed only when it belongs to us or to the directory's owner (70
// otherwise). A final link is followed too: the file it leads to is the
// target, and the link stays.
Target resolveTarget(FileSystem& fs, const std::string& path);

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

// At most this much of the old file, or as much as the new text covers, is
// held to put it back should a rewrite in place fail.
inline constexpr size_t kHeldOldBytes = 64 * 1024;

// One write of `text` over the start of the file open as `fd`, cut to its
// length and synced, with every signal that can be held held back
// meanwhile; on any failure the old bytes are written back and the error
// raised.
void rewriteInPlace(FileSystem& fs, int fd, const std::string& text);

}  // namespace rt::detail
