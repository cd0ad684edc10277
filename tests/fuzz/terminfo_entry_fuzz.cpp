// Arbitrary bytes as a compiled terminfo entry (seeds: terminfo_seeds.ti).
// Besides crashes and reads out of bounds, checks that the file read from
// a terminfo directory says what the bytes say in memory, and that no
// entry claims colours below -1.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rt/internal/terminfo_entry.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto facts = rt::term::parseTerminfoEntry(bytes);
    if (facts && facts->colours < -1) std::abort();

    const tools::ScratchDirectory& dir = fuzz_support::scratchDirectory();
    static const bool madeLeafDirectory = ::mkdir((dir / "f").c_str(), 0700) == 0;
    if (!madeLeafDirectory) std::abort();
    fuzz_support::writeFile(dir / "f/fuzzed", data, size);
    const auto found = rt::term::findTerminfoEntry("fuzzed", {dir.path()});
    if (found != (size <= rt::term::kTerminfoEntryMax ? facts : std::nullopt)) std::abort();
    return 0;
}
