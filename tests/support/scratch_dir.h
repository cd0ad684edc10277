// The tests' scratch directory is the one the tools and the benchmarks use.
#pragma once

#include "tools/scratch_directory.h"

namespace testing_support {

using ScratchDir = tools::ScratchDirectory;

}  // namespace testing_support
