#include "temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

namespace rt::detail {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr size_t kTagDigits = 12;
constexpr std::string_view kSuffix = ".tmp";
// Larger than any pid Linux hands out (2^22).
constexpr size_t kMaxPidDigits = 9;

bool isTag(std::string_view s) {
    if (s.size() != kTagDigits) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A pid as temporaryName writes it: no sign, no leading zero.
pid_t pidOf(std::string_view s) {
    if (s.empty() || s.size() > kMaxPidDigits || s.front() == '0') return 0;
    pid_t pid = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool processIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Opened without following a link, checked to be what was looked at, and
// removed only while nobody holds its lock.
void removeIfStale(int dir, const std::string& name) {
    struct stat seen {};
    if (::fstatat(dir, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid()) return;
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino;
    if (same && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dir, name.c_str(), 0);
    ::close(fd);
}

}  // namespace

std::string temporaryName(const std::string& target, pid_t pid, uint64_t random) {
    std::string tag;
    for (size_t i = 0; i < kTagDigits; ++i, random >>= 4) tag += kHex[random & 15];
    return "." + target + "." + std::to_string(pid) + "." + tag + std::string(kSuffix);
}

pid_t temporaryNameOwner(const std::string& name, const std::string& target) {
    std::string_view s = name;
    if (s.size() < target.size() + 2 + kSuffix.size() || s[0] != '.' || s.substr(1, target.size()) != target ||
        s[target.size() + 1] != '.' || !s.ends_with(kSuffix))
        return 0;
    s = s.substr(target.size() + 2, s.size() - target.size() - 2 - kSuffix.size());
    const size_t dot = s.find('.');
    if (dot == std::string_view::npos || !isTag(s.substr(dot + 1))) return 0;
    return pidOf(s.substr(0, dot));
}

void removeStaleTemporaryFiles(int dir, const std::string& target) noexcept {
    try {
        const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd), ::closedir);
        if (!listing) {
            ::close(fd);
            return;
        }
        // Listed first, removed after, so that the listing never sees its
        // own removals.
        std::vector<std::string> stale;
        while (const dirent* entry = ::readdir(listing.get())) {
            const std::string name = entry->d_name;
            const pid_t pid = temporaryNameOwner(name, target);
            if (pid > 0 && processIsGone(pid)) stale.push_back(name);
        }
        for (const auto& name : stale) removeIfStale(dir, name);
    } catch (...) {
        // Out of memory: the files stay for the next save.
    }
}

void lockTemporaryFile(int fd) noexcept { ::flock(fd, LOCK_EX | LOCK_NB); }

}  // namespace rt::detail
