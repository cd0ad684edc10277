// Runs the real program through the headless driver, in a fresh temporary
// directory as the current directory, and reads its screen.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "rt/internal/headless.h"
#include "rt/internal/runtime.h"
#include "tools/scratch_directory.h"

namespace testing_support {

// Makes a scratch directory the current one for its lifetime.
using TempCwd = tools::ScratchCurrentDirectory;

// Starts huebench (the real start statement) with `rows` text rows, keeping
// its settings in `settingsPath` as --file does when that is not empty.
std::unique_ptr<rt::HeadlessSession> startHuebench(int rows = 25, const std::string& settingsPath = {});

// The screen position of a control of the active form, by name.
rt::Rect controlRect(rt::HeadlessSession& s, const std::string& name, int16_t index = -1);

}  // namespace testing_support
