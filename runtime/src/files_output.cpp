// Output files: written beside their target and renamed over it at close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>

#include "files_open_file.h"
#include "rt/error.h"

namespace rt::detail {

namespace {

constexpr int kMaxLinks = 40;
constexpr int kTempAttempts = 100;

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void raiseErrno(int err) { raiseError(errorForErrno(err)); }

// Follows symbolic links to the file that is really replaced; a link stays
// a link. Returns whether that file exists, with its status in `st`.
bool resolveTarget(std::string& path, struct stat& st) {
    for (int links = 0;; ++links) {
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return false;
            raiseErrno(errno);
        }
        if (!S_ISLNK(st.st_mode)) return true;
        if (links == kMaxLinks) raiseError(errPathFileAccess);
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (n < 0) raiseErrno(errno);
        if (static_cast<size_t>(n) == sizeof buffer) raiseError(errBadFileNameOrNumber);
        if (n == 0) raiseError(errPathFileAccess);
        std::string link(buffer, static_cast<size_t>(n));
        path = link.front() == '/' ? link : directoryOf(path) + "/" + link;
    }
}

// A rename would replace a read-only file without a word, so it is refused
// here, even for a user whom the operating system would let write it.
void refuseUnwritable(FileSystem& fs, const std::string& target, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) raiseError(errPathFileAccess);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) raiseError(errPermissionDenied);
    int probe = -1;
    if (int err = fs.open(target, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0, probe))
        raiseErrno(err);
    fs.close(probe);
}

std::string tempName(const std::string& target) {
    static std::mt19937_64 random{std::random_device{}()};
    static const char kHex[] = "0123456789abcdef";
    std::string tag;
    auto bits = random();
    for (int i = 0; i < 12; ++i, bits >>= 4) tag += kHex[bits & 15];
    return directoryOf(target) + "/." + nameOf(target) + "." + tag + ".tmp";
}

}  // namespace

std::unique_ptr<OpenFile> createOutput(FileSystem& fs, const std::string& path) {
    std::string target = path;
    struct stat old {};
    const bool exists = resolveTarget(target, old);
    if (exists) refuseUnwritable(fs, target, old);

    // Exclusive and without following links, so nothing already in the
    // directory can be written through.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    std::string temp;
    int fd = -1;
    for (int attempt = 0;; ++attempt) {
        temp = tempName(target);
        const int err = fs.open(temp, flags, exists ? 0600 : 0666, fd);
        if (err == 0) break;
        if (err != EEXIST || attempt + 1 == kTempAttempts) raiseErrno(err);
    }
    if (exists) {
        // Ownership is kept where we may; the permission bits always.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
        }
        if (::fchmod(fd, old.st_mode & 0777) != 0) {
            const int err = errno;
            fs.close(fd);
            fs.unlink(temp);
            raiseErrno(err);
        }
    }

    auto file = std::make_unique<OpenFile>(OpenFile::Mode::Output, fd);
    file->target = std::move(target);
    file->temp = std::move(temp);
    return file;
}

void flushOutput(FileSystem& fs, OpenFile& file) {
    size_t done = 0;
    while (done < file.outLen) {
        size_t written = 0;
        int err = fs.write(file.fd, file.out.data() + done, file.outLen - done, written);
        if (err == 0 && written == 0) err = ENOSPC;
        if (err != 0) {
            // What was handed over stays handed over; the rest is lost with
            // the temporary file.
            file.outLen = 0;
            raiseErrno(err);
        }
        done += written;
    }
    file.outLen = 0;
}

void commitOutput(FileSystem& fs, OpenFile& file) {
    try {
        flushOutput(fs, file);
    } catch (const RuntimeError&) {
        dropOutput(fs, file);
        throw;
    }
    int err = fs.fsync(file.fd);
    const int closeErr = fs.close(file.fd);
    file.fd = -1;
    if (err == 0) err = closeErr;
    if (err == 0) err = fs.rename(file.temp, file.target);
    if (err != 0) {
        fs.unlink(file.temp);
        raiseErrno(err);
    }
    // The rename itself is made durable on a best-effort basis: the data is
    // already safe, and the old contents would be no worse.
    int dir = -1;
    if (fs.open(directoryOf(file.target), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, dir) == 0) {
        fs.fsync(dir);
        fs.close(dir);
    }
}

void dropOutput(FileSystem& fs, OpenFile& file) noexcept {
    if (file.fd >= 0) fs.close(file.fd);
    file.fd = -1;
    fs.unlink(file.temp);
}

}  // namespace rt::detail
