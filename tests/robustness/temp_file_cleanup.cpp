#include "robustness/temp_file_cleanup.h"

#include <csignal>
#include <unistd.h>

#include "rt/internal/pending_temp_file.h"

namespace testing_support {

namespace {
void onSigterm(int) {
    rt::pending::removePendingTempFile();
    ::_exit(128 + SIGTERM);
}
}  // namespace

void removeTheTemporaryFileOnSigterm() {
    struct sigaction sa {};
    sa.sa_handler = onSigterm;
    ::sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace testing_support
