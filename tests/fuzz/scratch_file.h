// What the fuzz targets that read files share: a scratch directory, in
// memory where it can be, and writing each input into it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/scratch_directory.h"

namespace fuzz_support {

inline const tools::ScratchDirectory& scratchDirectory() {
    static const tools::ScratchDirectory dir("huebench-fuzz", ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
    return dir;
}

// Writes the input to `path` whole, or ends the run: a fuzzer that cannot
// write its input tests nothing.
inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

}  // namespace fuzz_support
