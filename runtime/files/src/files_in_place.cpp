// Rewriting a file where it stands, for the files a rename cannot replace
// without losing something. The new text goes over the old in one write,
// is synced, and only then is the rest cut off after it: a journal that
// commits the cut before the text is on disk (as a commit timer may, on
// ext4 with data=writeback) would leave the old text cut short, which
// reads as neither. Every signal that can be held waits from the write
// until the cut is on disk, so a signal meanwhile takes effect after it;
// only a process killed outright, or the power failing, in between leaves
// the whole new text in front, followed by old bytes a reader never reaches.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "files_open_file.h"
#include "rt/error.h"

namespace rt::detail {

namespace {

// The faults an instruction raises: held back, they would end the process
// without its handler.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// The process saves on one thread, so its mask is the process's.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        for (int sig : kFaults) sigdelset(&all, sig);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    // What arrived meanwhile is delivered here.
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// What is needed to put the old file back: all of it when it is small,
// else its start (as much as it is allowed to hold, or the new text covers)
// and its length, so that a file too long to hold comes back as long, if
// not with the rest of its bytes.
struct OldFile {
    std::string bytes;
    off_t size = 0;
};

int readOld(FileSystem& fs, int fd, size_t covered, OldFile& old) {
    const size_t limit = std::max(kHeldOldBytes, covered);
    try {
        char chunk[65536];
        // One byte past the limit tells a longer file.
        while (old.bytes.size() <= limit) {
            const size_t wanted = std::min(sizeof chunk, limit + 1 - old.bytes.size());
            size_t got = 0;
            if (int err = fs.pread(fd, chunk, wanted, static_cast<off_t>(old.bytes.size()), got)) return err;
            if (got == 0) break;
            old.bytes.append(chunk, got);
        }
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    old.size = static_cast<off_t>(old.bytes.size());
    if (old.bytes.size() > limit) {
        struct stat st {};
        if (int err = fs.fstat(fd, st)) return err;
        old.size = st.st_size;
        old.bytes.resize(limit);
    }
    return 0;
}

// Best effort: nothing better is left to do if this fails too.
void restore(FileSystem& fs, int fd, const OldFile& old) noexcept {
    size_t done = 0;
    while (done < old.bytes.size()) {
        size_t written = 0;
        if (fs.pwrite(fd, old.bytes.data() + done, old.bytes.size() - done, static_cast<off_t>(done), written) !=
                0 ||
            written == 0)
            break;
        done += written;
    }
    fs.ftruncate(fd, old.size);
    fs.fsync(fd);
}

}  // namespace

void rewriteInPlace(FileSystem& fs, int fd, const std::string& text) {
    OldFile old;
    if (int err = readOld(fs, fd, text.size(), old)) raiseErrno(err);

    int err = 0;
    {
        const SignalsHeld held;
        size_t written = 0;
        err = fs.pwrite(fd, text.data(), text.size(), 0, written);
        if (err == 0 && written != text.size()) err = ENOSPC;
        const bool shorter = static_cast<off_t>(text.size()) < old.size;
        if (err == 0 && shorter) err = fs.fsync(fd);
        if (err == 0) err = fs.ftruncate(fd, static_cast<off_t>(text.size()));
        if (err == 0) err = fs.fsync(fd);
        if (err != 0) restore(fs, fd, old);
    }
    if (err != 0) raiseErrno(err);
}

}  // namespace rt::detail
