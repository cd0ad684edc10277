// The program's first screen in each text mode, as kept under tests/golden/:
// a line saying what it is, then the rows with their attributes under them.
#pragma once

#include <string>

namespace testing_support {

inline constexpr int kTextModeRows[] = {25, 43, 50};

// The file's name under tests/golden/.
std::string goldenScreenName(int rows);

// What the file holds: huebench started with `rows` text rows in an empty
// directory.
std::string startScreenText(int rows);

}  // namespace testing_support
