// Arbitrary bytes as a compiled terminfo entry (seeds: terminfo_seeds.ti).
// Besides crashes and reads out of bounds, checks that the file read from
// a terminfo directory says what the bytes say in memory, and that no
// entry claims colours below -1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rt/internal/terminfo_entry.h"
#include "tools/scratch_directory.h"

namespace {

// In memory where it can be: the file is written once per input.
const tools::ScratchDirectory& scratchDir() {
    static const tools::ScratchDirectory dir("huebench-fuzz", ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
    return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto facts = rt::term::parseTerminfoEntry(bytes);
    if (facts && facts->colours < -1) std::abort();

    static const bool madeLeafDirectory = [] {
        return ::mkdir((scratchDir() / "f").c_str(), 0700) == 0;
    }();
    if (!madeLeafDirectory) std::abort();
    writeFile(scratchDir() / "f/fuzzed", data, size);
    const auto found = rt::term::findTerminfoEntry("fuzzed", {scratchDir().path()});
    if (found != (size <= rt::term::kTerminfoEntryMax ? facts : std::nullopt)) std::abort();
    return 0;
}
