// Settings files that anyone could plant where the program starts: none of
// them keeps it from showing the dialog with the start-up look.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "rt/screen.h"
#include "support/program_session.h"

namespace {

using testing_support::startHuebench;
using testing_support::TempCwd;

// The first screen without a settings file.
rt::TextScreen startUpLook() {
    TempCwd cwd;
    return startHuebench()->screen();
}

// Settings a save could have written, unlike the start-up look.
std::string savedSettings() {
    const int values[] = {14, 4, 15, 0, 1, 1, 14, 254, 7, 3, 15, 4, 14, 1, 15, 0, 2, 14, 4, 15, 1};
    std::string text;
    for (int v : values) text += " " + std::to_string(v) + " \r\n";
    return text;
}

// A file longer than any save writes is damaged, good lines first or not,
// and is not read to its end (which would take minutes here: the session
// gives up on a start that takes more than seconds).
TEST(PlantedSettingsFile, AFileTooLongGivesTheStartUpLook) {
    const rt::TextScreen startUp = startUpLook();
    constexpr off_t kBound = 64 * 1024;
    struct Case {
        const char* what;
        std::string start;
        off_t size;
        bool damaged;
    };
    const Case cases[] = {
        {"16 GiB of zeros, sparse", "", off_t{16} << 30, true},
        {"good lines, then zeros to 16 GiB", savedSettings(), off_t{16} << 30, true},
        {"good lines, then zeros to a byte past 64 KiB", savedSettings(), kBound + 1, true},
        {"good lines, then zeros to 64 KiB", savedSettings(), kBound, false},
    };
    for (const auto& c : cases) {
        TempCwd cwd;
        std::ofstream("Huebench.INI", std::ios::binary) << c.start;
        ASSERT_EQ(::truncate("Huebench.INI", c.size), 0) << c.what;
        auto s = startHuebench();
        EXPECT_EQ(s->screen() == startUp, c.damaged) << c.what << "\n" << s->dump();
    }
}

}  // namespace
