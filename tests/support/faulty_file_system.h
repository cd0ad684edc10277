// The real file system with one call made to fail, to reach the failure
// paths that a healthy disk never shows.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rt/files.h"

namespace testing_support {

class FaultyFileSystem : public rt::FileSystem {
public:
    // Writes succeed for this many bytes in all, then fail with writeError.
    size_t writeBudget = SIZE_MAX;
    int writeError = ENOSPC;
    int fsyncError = 0;
    // How many fsyncs succeed before fsyncError applies.
    int fsyncsBeforeError = 0;
    int closeError = 0;
    int renameError = 0;
    int readError = 0;
    // The next this many pwrites write only pwriteKeeps bytes and report
    // pwriteError; later ones succeed.
    int pwriteFailures = 0;
    size_t pwriteKeeps = 0;
    int pwriteError = ENOSPC;
    // The same for ftruncate, which then changes nothing.
    int ftruncateFailures = 0;
    int ftruncateError = EIO;
    int fchownError = 0;
    int fchmodError = 0;
    int fstatError = 0;
    int duplicateError = 0;
    int lockError = 0;
    int listError = 0;
    // What nameMax answers instead of the file system, when set.
    size_t longestName = 0;
    int nameMaxError = 0;
    // Fail the stat, the unlink or the reading of the link `name` (as the
    // caller spells it) with the errno value returned.
    std::function<int(const std::string& name)> statError;
    std::function<int(const std::string& name)> unlinkError;
    std::function<int(const std::string& name)> readLinkError;
    // Fails the open of a path for which it returns an errno value.
    std::function<int(const std::string& path, int flags)> openError;
    // Replaces what reads return, when set: fills the buffer, returns the count.
    std::function<size_t(char* buffer, size_t size)> readSource;
    // Called before each ftruncate and each fsync, to hold a save there.
    std::function<void()> beforeFtruncate;
    std::function<void()> beforeFsync;
    // Every byte pread returned.
    size_t preadTotal = 0;

    int openAt(int dir, const std::string& path, int flags, unsigned mode, int& fd) override {
        if (openError)
            if (int err = openError(path, flags)) return err;
        return rt::FileSystem::openAt(dir, path, flags, mode, fd);
    }
    int read(int fd, char* buffer, size_t size, size_t& got) override {
        if (readError) return readError;
        if (readSource) {
            got = readSource(buffer, size);
            return 0;
        }
        return rt::FileSystem::read(fd, buffer, size, got);
    }
    int write(int fd, const char* data, size_t size, size_t& written) override {
        if (writeBudget == 0) {
            written = 0;
            return writeError;
        }
        const size_t allowed = size < writeBudget ? size : writeBudget;
        int err = rt::FileSystem::write(fd, data, allowed, written);
        writeBudget -= written;
        return err;
    }
    int fsync(int fd) override {
        if (beforeFsync) beforeFsync();
        if (fsyncsBeforeError > 0) {
            --fsyncsBeforeError;
            return rt::FileSystem::fsync(fd);
        }
        return fsyncError ? fsyncError : rt::FileSystem::fsync(fd);
    }
    int close(int fd) override {
        int err = rt::FileSystem::close(fd);
        return closeError ? closeError : err;
    }
    int renameAt(int dir, const std::string& from, const std::string& to) override {
        return renameError ? renameError : rt::FileSystem::renameAt(dir, from, to);
    }
    int pwrite(int fd, const char* data, size_t size, off_t offset, size_t& written) override {
        if (pwriteFailures == 0) return rt::FileSystem::pwrite(fd, data, size, offset, written);
        --pwriteFailures;
        rt::FileSystem::pwrite(fd, data, size < pwriteKeeps ? size : pwriteKeeps, offset, written);
        return pwriteError;
    }
    int pread(int fd, char* buffer, size_t size, off_t offset, size_t& got) override {
        const int err = rt::FileSystem::pread(fd, buffer, size, offset, got);
        preadTotal += got;
        return err;
    }
    int ftruncate(int fd, off_t length) override {
        if (beforeFtruncate) beforeFtruncate();
        if (ftruncateFailures == 0) return rt::FileSystem::ftruncate(fd, length);
        --ftruncateFailures;
        return ftruncateError;
    }
    int fchown(int fd, uid_t owner, gid_t group) override {
        return fchownError ? fchownError : rt::FileSystem::fchown(fd, owner, group);
    }
    int fchmod(int fd, mode_t mode) override {
        return fchmodError ? fchmodError : rt::FileSystem::fchmod(fd, mode);
    }
    int fstat(int fd, struct stat& st) override {
        return fstatError ? fstatError : rt::FileSystem::fstat(fd, st);
    }
    int statAt(int dir, const std::string& name, struct stat& st, int flags) override {
        if (statError)
            if (int err = statError(name)) return err;
        return rt::FileSystem::statAt(dir, name, st, flags);
    }
    int unlinkAt(int dir, const std::string& name) override {
        if (unlinkError)
            if (int err = unlinkError(name)) return err;
        return rt::FileSystem::unlinkAt(dir, name);
    }
    int readLinkAt(int dir, const std::string& name, std::string& text) override {
        if (readLinkError)
            if (int err = readLinkError(name)) return err;
        return rt::FileSystem::readLinkAt(dir, name, text);
    }
    int duplicate(int fd, int& copy) override {
        copy = -1;
        return duplicateError ? duplicateError : rt::FileSystem::duplicate(fd, copy);
    }
    int lockExclusive(int fd) override { return lockError ? lockError : rt::FileSystem::lockExclusive(fd); }
    int listDirectoryAt(int dir, const std::string& name, std::vector<std::string>& names) override {
        const int err = rt::FileSystem::listDirectoryAt(dir, name, names);
        return listError ? listError : err;
    }
    int nameMax(int dir, size_t& max) override {
        if (nameMaxError) return nameMaxError;
        if (longestName == 0) return rt::FileSystem::nameMax(dir, max);
        max = longestName;
        return 0;
    }
};

}  // namespace testing_support
