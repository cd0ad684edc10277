#include "temporary_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string_view>
#include <vector>

namespace rt::detail {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr size_t kTagDigits = 12;
constexpr size_t kHashDigits = 16;
constexpr char kShortened = '~';
constexpr std::string_view kSuffix = ".tmp";
// Larger than any pid Linux hands out (2^22).
constexpr size_t kMaxPidDigits = 9;

std::string hex(uint64_t value, size_t digits) {
    std::string s;
    for (size_t i = 0; i < digits; ++i, value >>= 4) s += kHex[value & 15];
    return s;
}

// FNV-1a: the same on every machine and in every build, as a name that a
// later save must recognise needs.
uint64_t nameHash(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// The name for a pid and a tag already written out; both forms are built
// here alone, so that the sweep recognises exactly what a save makes.
std::string nameFor(const std::string& target, std::string_view pid, std::string_view tag, size_t nameMax) {
    const std::string tail = "." + std::string(pid) + "." + std::string(tag) + std::string(kSuffix);
    if (target.size() + 1 + tail.size() <= nameMax) return "." + target + tail;
    const size_t fixed = 1 + 1 + kHashDigits + tail.size();
    if (fixed > nameMax) return {};
    return "." + target.substr(0, nameMax - fixed) + kShortened + hex(nameHash(target), kHashDigits) + tail;
}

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

// Opened without following a link, checked to be what was looked at, and
// removed only while nobody holds its lock.
void removeIfStale(FileSystem& fs, int dir, const std::string& name) {
    struct stat seen {};
    if (fs.statAt(dir, name, seen, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid()) return;
    int fd = -1;
    if (fs.openAt(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0, fd) != 0) return;
    struct stat opened {};
    const bool same = fs.fstat(fd, opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino;
    if (same && fs.lockExclusive(fd) == 0) fs.unlinkAt(dir, name);
    fs.close(fd);
}

}  // namespace

std::string temporaryName(const std::string& target, pid_t pid, uint64_t random, size_t nameMax) {
    return nameFor(target, std::to_string(pid), hex(random, kTagDigits), nameMax);
}

pid_t temporaryNameOwner(const std::string& name, const std::string& target, size_t nameMax) {
    std::string_view s = name;
    if (!s.ends_with(kSuffix)) return 0;
    s.remove_suffix(kSuffix.size());
    const size_t tagDot = s.rfind('.');
    if (tagDot == std::string_view::npos || !isTag(s.substr(tagDot + 1))) return 0;
    const std::string_view tag = s.substr(tagDot + 1);
    s = s.substr(0, tagDot);
    const size_t pidDot = s.rfind('.');
    if (pidDot == std::string_view::npos) return 0;
    const std::string_view pidText = s.substr(pidDot + 1);
    const pid_t pid = pidOf(pidText);
    return pid > 0 && name == nameFor(target, pidText, tag, nameMax) ? pid : 0;
}

size_t longestName(FileSystem& fs, int dir) {
    size_t max = 0;
    return fs.nameMax(dir, max) == 0 ? max : NAME_MAX;
}

void removeStaleTemporaryFiles(FileSystem& fs, int dir, const std::string& target, size_t nameMax) noexcept {
    try {
        std::vector<std::string> names;
        if (fs.listDirectoryAt(dir, ".", names) != 0) return;
        // Listed first, removed after, so that the listing never sees its
        // own removals.
        for (const auto& name : names) {
            const pid_t pid = temporaryNameOwner(name, target, nameMax);
            if (pid > 0 && fs.processGone(pid)) removeIfStale(fs, dir, name);
        }
    } catch (...) {
        // Out of memory: the files stay for the next save.
    }
}

}  // namespace rt::detail
