#include "pending_temp_file.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace rt::pending {

namespace {
char g_path[4096];
std::atomic<bool> g_pending{false};
}  // namespace

void setPendingTempFile(const char* path) noexcept {
    g_pending.store(false);
    const size_t n = std::strlen(path);
    if (n >= sizeof g_path) return;
    std::memcpy(g_path, path, n + 1);
    g_pending.store(true);
}

void clearPendingTempFile() noexcept { g_pending.store(false); }

void removePendingTempFile() noexcept {
    if (g_pending.exchange(false)) ::unlink(g_path);
}

}  // namespace rt::pending
