// A SIGTERM handler that removes the save's temporary file, as the
// program's own handlers do, for test processes that save and get killed.
#pragma once

namespace testing_support {

void removeTheTemporaryFileOnSigterm();

}  // namespace testing_support
