#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "rt/error.h"
#include "rt/files.h"

namespace rt {

namespace {
int lastError() { return errno != 0 ? errno : EIO; }
}  // namespace

int FileSystem::open(const std::string& path, int flags, unsigned mode, int& fd) {
    return openAt(AT_FDCWD, path, flags, mode, fd);
}

int FileSystem::openAt(int dir, const std::string& name, int flags, unsigned mode, int& fd) {
    do {
        fd = ::openat(dir, name.c_str(), flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? lastError() : 0;
}

int FileSystem::read(int fd, char* buffer, size_t size, size_t& got) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    got = n > 0 ? static_cast<size_t>(n) : 0;
    return n < 0 ? lastError() : 0;
}

int FileSystem::write(int fd, const char* data, size_t size, size_t& written) {
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    written = n > 0 ? static_cast<size_t>(n) : 0;
    return n < 0 ? lastError() : 0;
}

int FileSystem::fsync(int fd) {
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    return r != 0 ? lastError() : 0;
}

// A close that fails is still a closed descriptor, so EINTR is not retried.
int FileSystem::close(int fd) { return ::close(fd) != 0 ? lastError() : 0; }

int FileSystem::renameAt(int dir, const std::string& from, const std::string& to) {
    return ::renameat(dir, from.c_str(), dir, to.c_str()) != 0 ? lastError() : 0;
}

int FileSystem::unlinkAt(int dir, const std::string& name) {
    return ::unlinkat(dir, name.c_str(), 0) != 0 ? lastError() : 0;
}

int FileSystem::pread(int fd, char* buffer, size_t size, off_t offset, size_t& got) {
    ssize_t n;
    do {
        n = ::pread(fd, buffer, size, offset);
    } while (n < 0 && errno == EINTR);
    got = n > 0 ? static_cast<size_t>(n) : 0;
    return n < 0 ? lastError() : 0;
}

int FileSystem::pwrite(int fd, const char* data, size_t size, off_t offset, size_t& written) {
    ssize_t n;
    do {
        n = ::pwrite(fd, data, size, offset);
    } while (n < 0 && errno == EINTR);
    written = n > 0 ? static_cast<size_t>(n) : 0;
    return n < 0 ? lastError() : 0;
}

int FileSystem::ftruncate(int fd, off_t length) {
    int r;
    do {
        r = ::ftruncate(fd, length);
    } while (r != 0 && errno == EINTR);
    return r != 0 ? lastError() : 0;
}

int FileSystem::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group) != 0 ? lastError() : 0;
}

int FileSystem::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode) != 0 ? lastError() : 0; }

int FileSystem::fstat(int fd, struct stat& st) { return ::fstat(fd, &st) != 0 ? lastError() : 0; }

int FileSystem::statAt(int dir, const std::string& name, struct stat& st, int flags) {
    return ::fstatat(dir, name.c_str(), &st, flags) != 0 ? lastError() : 0;
}

int FileSystem::lstat(const std::string& path, struct stat& st) {
    return statAt(AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW);
}

int FileSystem::readLinkAt(int dir, const std::string& name, std::string& text) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlinkat(dir, name.c_str(), buffer, sizeof buffer);
    if (n < 0) return lastError();
    // A text that fills the buffer may have been cut.
    if (static_cast<size_t>(n) == sizeof buffer) return ENAMETOOLONG;
    text.assign(buffer, static_cast<size_t>(n));
    return 0;
}

int FileSystem::duplicate(int fd, int& copy) {
    copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return copy < 0 ? lastError() : 0;
}

int FileSystem::lockExclusive(int fd) {
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    return r != 0 ? lastError() : 0;
}

int FileSystem::listDirectoryAt(int dir, const std::string& name, std::vector<std::string>& names) {
    names.clear();
    int fd = -1;
    if (int err = openAt(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK, 0, fd)) return err;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd), ::closedir);
    if (!listing) {
        const int err = lastError();
        close(fd);
        return err;
    }
    for (;;) {
        // readdir reports its failures only through errno.
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (entry == nullptr) return errno;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
}

int FileSystem::listDirectory(const std::string& path, std::vector<std::string>& names) {
    return listDirectoryAt(AT_FDCWD, path, names);
}

int FileSystem::nameMax(int dir, size_t& max) {
    errno = 0;
    const long n = ::fpathconf(dir, _PC_NAME_MAX);
    if (n < 0) {
        // -1 with errno untouched: the file system sets no bound.
        if (errno != 0) return errno;
        max = SIZE_MAX;
        return 0;
    }
    max = static_cast<size_t>(n);
    return 0;
}

bool FileSystem::processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

FileSystem& systemFileSystem() {
    static FileSystem system;
    return system;
}

int errorForErrno(int err) {
    switch (err) {
    case ENOENT:
        return errFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return errPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return errDiskFull;
    case ENAMETOOLONG:
        return errBadFileNameOrNumber;
    default:
        return errPathFileAccess;
    }
}

}  // namespace rt
