// Output files: written beside their target and renamed over it at close,
// or rewritten in place where a rename would lose something.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "files_open_file.h"
#include "rt/internal/pending_temp_file.h"
#include "rt/error.h"
#include "temporary_names.h"

namespace rt::detail {

namespace {

constexpr int kTempAttempts = 100;

// One generator per thread, as each program thread has a file table of its own.
uint64_t nextTag() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    return random();
}

// The directory refuses new files, yet the file itself may still be written.
bool cannotCreateHere(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// Only the temporary file's name is at fault: too long for the file system
// even shortened, or every name tried already taken.
bool temporaryNameRefused(int err) { return err == ENAMETOOLONG || err == EEXIST; }

// A rename refused over an existing file: a sticky directory, a file mounted
// on its own.
bool cannotRenameOver(int err) { return err == EACCES || err == EPERM || err == EBUSY; }

// A rename would replace a read-only file without a word, so it is refused
// here, even for a user whom the operating system would let write it. The
// file stays open: it may yet be rewritten in place.
void openTarget(FileSystem& fs, OpenFile& file, struct stat& st) {
    if (!S_ISREG(st.st_mode)) raiseError(errPathFileAccess);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) raiseError(errPermissionDenied);
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int err = fs.openAt(file.dir, file.name, O_RDWR | flags, 0, file.targetFd);
    const bool readable = err == 0;
    if (err == EACCES) err = fs.openAt(file.dir, file.name, O_WRONLY | flags, 0, file.targetFd);
    if (err != 0) {
        file.targetFd = -1;
        raiseErrno(err);
    }
    // What was opened is what counts, should the name have changed meanwhile.
    if ((err = fs.fstat(file.targetFd, st)) != 0) raiseErrno(err);
    if (!S_ISREG(st.st_mode)) raiseError(errPathFileAccess);
    // A second name planted in a shared directory could lead anywhere; a
    // rename only ever replaces the name itself.
    file.mayRewrite = readable && !plantedInSharedDirectory(file.dirStatus, st.st_uid);
}

void writeInPlace(OpenFile& file) {
    if (!file.mayRewrite) raiseError(errPermissionDenied);
    file.inPlace = true;
}

// Returns 0 or the errno value of the create.
int createTemp(FileSystem& fs, OpenFile& file, unsigned mode, size_t nameMax) {
    // Exclusive and without following links, so nothing already in the
    // directory can be written through.
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    for (int attempt = 0;; ++attempt) {
        file.temp = temporaryName(file.name, ::getpid(), nextTag(), nameMax);
        if (file.temp.empty()) return ENAMETOOLONG;
        // Named before it exists, so that a signal at any moment after the
        // create knows what to remove.
        pending::setPendingTempFile(file.dir, file.temp.c_str());
        const int err = fs.openAt(file.dir, file.temp, flags, mode, file.fd);
        if (err == 0) {
            // Locked through a copy of its own, which outlives the close
            // before the rename. Without the lock the file is still safe
            // from the sweep of any process that can see ours alive.
            if (fs.duplicate(file.fd, file.tempLock) == 0) fs.lockExclusive(file.tempLock);
            else file.tempLock = -1;
            return 0;
        }
        pending::clearPendingTempFile();
        file.fd = -1;
        file.temp.clear();
        if (err != EEXIST || attempt + 1 == kTempAttempts) return err;
    }
}

void unlockTemp(FileSystem& fs, OpenFile& file) noexcept {
    if (file.tempLock >= 0) fs.close(file.tempLock);
    file.tempLock = -1;
}

void removeTemp(FileSystem& fs, OpenFile& file) noexcept {
    if (file.fd >= 0) fs.close(file.fd);
    file.fd = -1;
    if (!file.temp.empty()) {
        fs.unlinkAt(file.dir, file.temp);
        pending::clearPendingTempFile();
        file.temp.clear();
    }
    unlockTemp(fs, file);
}

void closeTarget(FileSystem& fs, OpenFile& file) noexcept {
    if (file.targetFd >= 0) fs.close(file.targetFd);
    file.targetFd = -1;
}

void closeDirectory(FileSystem& fs, OpenFile& file) noexcept {
    if (file.dir >= 0) fs.close(file.dir);
    file.dir = -1;
}

// Gives the temporary file the old file's owner, group and permission bits.
// False when the owner or group cannot be kept.
bool takeOverStatus(FileSystem& fs, OpenFile& file, const struct stat& old) {
    struct stat now {};
    if (int err = fs.fstat(file.fd, now)) raiseErrno(err);
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fs.fchown(file.fd, old.st_uid, old.st_gid) != 0)
        return false;
    if (int err = fs.fchmod(file.fd, old.st_mode & 0777)) raiseErrno(err);
    return true;
}

void setUp(FileSystem& fs, OpenFile& file, const std::string& path) {
    Target target = resolveTarget(fs, path);
    file.dir = target.dir;
    file.dirStatus = target.dirStatus;
    file.name = std::move(target.name);
    // Asked once: the sweep must rebuild exactly the names the create makes.
    const size_t nameMax = longestName(fs, file.dir);
    removeStaleTemporaryFiles(fs, file.dir, file.name, nameMax);
    struct stat& old = target.status;
    const bool exists = target.exists;
    if (exists) {
        openTarget(fs, file, old);
        // A rename would leave the other names with the old contents.
        if (old.st_nlink > 1 && file.mayRewrite) return writeInPlace(file);
    }
    if (int err = createTemp(fs, file, exists ? 0600 : 0666, nameMax)) {
        if (exists && cannotCreateHere(err)) return writeInPlace(file);
        if (exists && file.mayRewrite && temporaryNameRefused(err)) return writeInPlace(file);
        raiseErrno(err);
    }
    if (exists && !takeOverStatus(fs, file, old)) {
        removeTemp(fs, file);
        writeInPlace(file);
    }
}

void commitInPlace(FileSystem& fs, OpenFile& file) {
    try {
        rewriteInPlace(fs, file.targetFd, file.text);
    } catch (const RuntimeError&) {
        dropOutput(fs, file);
        throw;
    }
    // The text is on disk already; a close cannot take that back.
    dropOutput(fs, file);
}

}  // namespace

std::unique_ptr<OpenFile> createOutput(FileSystem& fs, const std::string& path) {
    auto file = std::make_unique<OpenFile>(OpenFile::Mode::Output, -1);
    try {
        setUp(fs, *file, path);
    } catch (const RuntimeError&) {
        dropOutput(fs, *file);
        throw;
    }
    return file;
}

void flushOutput(FileSystem& fs, OpenFile& file) {
    file.text.append(file.out.data(), file.outLen);
    if (file.inPlace) {
        file.outLen = 0;
        return;
    }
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
    if (file.inPlace) return commitInPlace(fs, file);

    int err = fs.fsync(file.fd);
    const int closeErr = fs.close(file.fd);
    file.fd = -1;
    if (err == 0) err = closeErr;
    bool renameRefused = false;
    if (err == 0) {
        err = fs.renameAt(file.dir, file.temp, file.name);
        renameRefused = cannotRenameOver(err);
    }
    if (err == 0) {
        pending::clearPendingTempFile();
        file.temp.clear();
        unlockTemp(fs, file);
    } else {
        removeTemp(fs, file);
        if (renameRefused && file.mayRewrite) return commitInPlace(fs, file);
        dropOutput(fs, file);
        raiseErrno(err);
    }
    closeTarget(fs, file);
    // The rename itself is made durable on a best-effort basis: the data is
    // already safe, and the old contents would be no worse.
    int dir = -1;
    if (fs.openAt(file.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, dir) == 0) {
        fs.fsync(dir);
        fs.close(dir);
    }
    closeDirectory(fs, file);
}

void dropOutput(FileSystem& fs, OpenFile& file) noexcept {
    removeTemp(fs, file);
    closeTarget(fs, file);
    closeDirectory(fs, file);
}

}  // namespace rt::detail
