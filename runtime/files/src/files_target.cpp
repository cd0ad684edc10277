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
#include <utility>
#include <vector>

#include "files_open_file.h"
#include "rt/error.h"

namespace rt::detail {

namespace {

constexpr int kMaxLinks = 40;

class Descriptor {
public:
    Descriptor(FileSystem& fs, int fd = -1) : fs_(fs), fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) fs_.close(fd_);
        fd_ = fd;
    }

private:
    FileSystem& fs_;
    int fd_;
};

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
    Walk(FileSystem& fs, const std::string& path) : fs_(fs), dir_(fs) {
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
            if (int err = fs_.statAt(dir_.get(), name, st, AT_SYMLINK_NOFOLLOW)) {
                if (err == ENOENT && last) return target(std::move(name), nullptr);
                raiseErrno(err);
            }
            if (S_ISLNK(st.st_mode)) {
                follow(name);
            } else if (last) {
                return target(std::move(name), &st);
            } else if (!S_ISDIR(st.st_mode)) {
                raiseErrno(ENOTDIR);
            } else if (!enter(name, dir_.get())) {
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

    // The name itself, never what a link names; its errno, or 0.
    int openPath(int dir, const std::string& name, int flags, int& fd) {
        return fs_.openAt(dir, name, O_PATH | O_CLOEXEC | O_NOFOLLOW | flags, 0, fd);
    }

    // False when `name` is no longer a directory.
    bool enter(const std::string& name, int from) {
        int fd = -1;
        if (int err = openPath(from, name, O_DIRECTORY, fd)) {
            if (err == ENOTDIR) return false;
            raiseErrno(err);
        }
        Descriptor next(fs_, fd);
        if (int err = fs_.fstat(fd, dirStatus_)) raiseErrno(err);
        dir_.reset(next.release());
        return true;
    }

    // The link is opened itself, so that its owner and its text are those
    // of one and the same link.
    void follow(const std::string& name) {
        count();
        int fd = -1;
        if (int err = openPath(dir_.get(), name, 0, fd)) raiseErrno(err);
        const Descriptor link(fs_, fd);
        struct stat st {};
        if (int err = fs_.statAt(link.get(), "", st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW)) raiseErrno(err);
        if (!S_ISLNK(st.st_mode)) {
            names_.push_back(name);
            return;
        }
        if (plantedInSharedDirectory(dirStatus_, st.st_uid)) raiseError(errPermissionDenied);
        std::string text;
        if (int err = fs_.readLinkAt(link.get(), "", text)) raiseErrno(err);
        if (text.empty()) raiseError(errPathFileAccess);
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

    FileSystem& fs_;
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

Target resolveTarget(FileSystem& fs, const std::string& path) {
    // A path that ends in "/" names a directory.
    if (path.back() == '/') raiseError(errPathFileAccess);
    return Walk(fs, path).run();
}

}  // namespace rt::detail
