#include "rt/internal/pending_temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace rt::pending {

namespace {
int g_dir = -1;
char g_name[4096];
std::atomic<bool> g_pending{false};
}  // namespace

void setPendingTempFile(int dir, const char* name) noexcept {
    g_pending.store(false);
    const size_t n = std::strlen(name);
    if (n >= sizeof g_name) return;
    std::memcpy(g_name, name, n + 1);
    g_dir = dir;
    g_pending.store(true);
}

void setPendingTempFile(const char* path) noexcept { setPendingTempFile(AT_FDCWD, path); }

void clearPendingTempFile() noexcept { g_pending.store(false); }

void removePendingTempFile() noexcept {
    if (g_pending.exchange(false)) ::unlinkat(g_dir, g_name, 0);
}

}  // namespace rt::pending
