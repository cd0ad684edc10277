// A save of one number, the text it leaves, and which file a name stands
// for: what the tests of saving look at.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "rt/files.h"
#include "support/error_of.h"

namespace testing_support {

// Saves `value` to `path` through channel 1: the error number, 0 for none.
inline int saveValue(rt::FileTable& table, const std::string& path, int16_t value) {
    return errorOf([&] {
        table.openOutput(1, path);
        table.writeIntegerLine(1, value);
        table.close(1);
    });
}

// The line saveValue writes for `value`.
inline std::string savedLine(int16_t value) { return " " + std::to_string(value) + " \r\n"; }

// The inode of `path` itself, not of what a link leads to; 0 when none.
inline ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace testing_support
