// Finding the file an output file really writes. The path is walked one name
// at a time from a directory held open, and symbolic links are followed by
// hand: a final link stays a link, and the kernel's own guard against links
// planted in shared directories (which not every system turns on) is kept
// here for every link on the way. Each later step names the file relative
// to the directory the walk reached, so nothing renamed meanwhile on the way
// there can lead it elsewhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "files_open_file.h"
#include "rt/error.h"

namespace rt::detail {

namespace {

constexpr int kMaxLinks = 40;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

int openPath(int dir, const char* name, int flags) {
    int fd;
    do {
        fd = ::openat(dir, name, O_PATH | O_CLOEXEC | O_NOFOLLOW | flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The names still to walk, the next one last.
using Names = std::vector<std::string>;

void pushNames(Names& names, const std::string& path) {
    Names found;
    for (size_t start = 0; start < path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start) found.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    names.insert(names.end(), found.rbegin(), found.rend());
}

class Walk {
public:
    explicit Walk(const std::string& path) {
        enter(path.front() == '/' ? "/" : ".", AT_FDCWD);
        pushNames(names_, path);
    }

    Target run() {
        for (;;) {
            // A path that ends at a directory ("/", "a/.") names no file.
            if (names_.empty()) raiseError(errPathFileAccess);
            std::string name = std::move(names_.back());
            names_.pop_back();
            if (name == ".") continue;
            const bool last = names_.empty();
            struct stat st {};
            if (::fstatat(dir_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT && last) return target(std::move(name), nullptr);
                raiseErrno(errno);
            }
            if (S_ISLNK(st.st_mode)) {
                follow(name);
            } else if (last) {
                return target(std::move(name), &st);
            } else if (!S_ISDIR(st.st_mode)) {
                raiseErrno(ENOTDIR);
            } else if (!enter(name.c_str(), dir_.get())) {
                // Replaced by a link since it was looked at: look again.
                count();
                names_.push_back(std::move(name));
            }
        }
    }

private:
    void count() {
        if (++links_ > kMaxLinks) raiseErrno(ELOOP);
    }

    // False when `name` is no longer a directory.
    bool enter(const char* name, int from) {
        const int fd = openPath(from, name, O_DIRECTORY);
        if (fd < 0) {
            if (errno == ENOTDIR) return false;
            raiseErrno(errno);
        }
        Descriptor next(fd);
        if (::fstat(fd, &dirStatus_) != 0) raiseErrno(errno);
        dir_.reset(next.release());
        return true;
    }

    // The link is opened itself, so that its owner and its text are those
    // of one and the same link.
    void follow(const std::string& name) {
        count();
        const int fd = openPath(dir_.get(), name.c_str(), 0);
        if (fd < 0) raiseErrno(errno);
        const Descriptor link(fd);
        struct stat st {};
        if (::fstatat(fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) raiseErrno(errno);
        if (!S_ISLNK(st.st_mode)) {
            names_.push_back(name);
            return;
        }
        if (plantedInSharedDirectory(dirStatus_, st.st_uid)) raiseError(errPermissionDenied);
        char buffer[PATH_MAX];
        const ssize_t n = ::readlinkat(fd, "", buffer, sizeof buffer);
        if (n < 0) raiseErrno(errno);
        if (static_cast<size_t>(n) == sizeof buffer) raiseError(errBadFileNameOrNumber);
        if (n == 0) raiseError(errPathFileAccess);
        const std::string text(buffer, static_cast<size_t>(n));
        if (text.front() == '/') enter("/", AT_FDCWD);
        // A final link ending in "/" names a directory, which no step writes.
        if (names_.empty() && text.back() == '/') names_.push_back(".");
        pushNames(names_, text);
    }

    Target target(std::string name, const struct stat* st) {
        Target t;
        t.dirStatus = dirStatus_;
        t.name = std::move(name);
        t.exists = st != nullptr;
        if (st) t.status = *st;
        t.dir = dir_.release();
        return t;
    }

    Descriptor dir_;
    struct stat dirStatus_ {};
    Names names_;
    int links_ = 0;
};

}  // namespace

void raiseErrno(int err) { raiseError(errorForErrno(err)); }

bool plantedInSharedDirectory(const struct stat& dir, uid_t owner) {
    if (owner == ::geteuid()) return false;
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return (dir.st_mode & kShared) == kShared && owner != dir.st_uid;
}

Target resolveTarget(const std::string& path) {
    // A path that ends in "/" names a directory.
    if (path.back() == '/') raiseError(errPathFileAccess);
    return Walk(path).run();
}

}  // namespace rt::detail
