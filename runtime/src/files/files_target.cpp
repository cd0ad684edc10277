// Finding the file an output file really writes: symbolic links are
// followed by hand so that a link stays a link, which means the kernel's own
// guard against links planted in shared directories has to be kept here.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "files_open_file.h"
#include "rt/error.h"

namespace rt::detail {

namespace {
constexpr int kMaxLinks = 40;
}  // namespace

void raiseErrno(int err) { raiseError(errorForErrno(err)); }

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool plantedInSharedDirectory(const std::string& path, uid_t owner) {
    if (owner == ::geteuid()) return false;
    struct stat dir {};
    if (::stat(directoryOf(path).c_str(), &dir) != 0) raiseErrno(errno);
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return (dir.st_mode & kShared) == kShared && owner != dir.st_uid;
}

bool resolveTarget(std::string& path, struct stat& st) {
    for (int links = 0;; ++links) {
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return false;
            raiseErrno(errno);
        }
        if (!S_ISLNK(st.st_mode)) return true;
        if (links == kMaxLinks) raiseError(errPathFileAccess);
        if (plantedInSharedDirectory(path, st.st_uid)) raiseError(errPermissionDenied);
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (n < 0) raiseErrno(errno);
        if (static_cast<size_t>(n) == sizeof buffer) raiseError(errBadFileNameOrNumber);
        if (n == 0) raiseError(errPathFileAccess);
        std::string link(buffer, static_cast<size_t>(n));
        path = link.front() == '/' ? link : directoryOf(path) + "/" + link;
    }
}

}  // namespace rt::detail
