// What the file table keeps for one open file, and the output file's steps,
// shared by the sources of the file table.
#pragma once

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
};

// Creates the temporary file for `path`; raises on refusal.
std::unique_ptr<OpenFile> createOutput(FileSystem& fs, const std::string& path);
// Hands the buffered bytes to the file system; raises on failure.
void flushOutput(FileSystem& fs, OpenFile& file);
// Flush, fsync, close, rename; on failure removes the temporary file and
// raises. The descriptor is closed either way.
void commitOutput(FileSystem& fs, OpenFile& file);
// Closes and removes the temporary file; the target is not touched.
void dropOutput(FileSystem& fs, OpenFile& file) noexcept;

}  // namespace rt::detail
