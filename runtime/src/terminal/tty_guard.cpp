#include "tty_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <pthread.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "files/pending_temp_file.h"

namespace rt::term::guard {

namespace {

// CAN first ends any sequence a cut-off frame left open; then every mode
// we set, in reverse, and the cursor shown again.
constexpr std::string_view kLeave =
    "\x18\x1b[?2026l\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";
// A terminal answers in order, so its answer to this proves it has read
// everything before it.
constexpr std::string_view kDa1Request = "\x1b[c";
constexpr int kDa1WaitMs = 300;

// Every signal whose default action ends the process and that can be caught.
constexpr int kEndSignals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kPipedSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

struct Saved {
    int signal;
    struct sigaction action;
};

struct State {
    int inFd = -1;
    int outFd = -1;
    termios tty{};
    std::atomic<bool> armed{false};
    int pipe[2] = {-1, -1};
    Saved previous[std::size(kEndSignals) + std::size(kCrashSignals) + std::size(kPipedSignals)]{};
    int previousCount = 0;
    std::terminate_handler previousTerminate = nullptr;
    std::atomic<bool> answersDa1{false};
};
State g_state;

// Kept apart from State, so that a signal never reads a half-copied prefix:
// the length is cleared before the copy and set after it.
char g_restorePrefix[kRestorePrefixMax];
std::atomic<unsigned> g_restorePrefixSize{0};

static_assert(std::atomic<bool>::is_always_lock_free);

const struct sigaction* previousAction(int sig) {
    for (int i = 0; i < g_state.previousCount; ++i)
        if (g_state.previous[i].signal == sig) return &g_state.previous[i].action;
    return nullptr;
}

bool isHandler(const struct sigaction& sa) {
    return (sa.sa_flags & SA_SIGINFO) || (sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN);
}

bool writeAll(int fd, std::string_view bytes) {
    int tries = 0;
    while (!bytes.empty() && tries < 100) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 100) == 0) return false;
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
        ++tries;
    }
    return bytes.empty();
}

long elapsedMs(const timespec& since) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

// Spots CSI ? <digits and semicolons> c in a stream of bytes.
class Da1AnswerScanner {
public:
    bool feed(char c) {
        if (c == '\x1b') {
            state_ = State::Escape;
            return false;
        }
        switch (state_) {
        case State::Escape: state_ = c == '[' ? State::Csi : State::Idle; break;
        case State::Csi: state_ = c == '?' ? State::Parameters : State::Idle; break;
        case State::Parameters:
            if (c == 'c') return true;
            if ((c < '0' || c > '9') && c != ';') state_ = State::Idle;
            break;
        case State::Idle: break;
        }
        return false;
    }

private:
    enum class State { Idle, Escape, Csi, Parameters } state_ = State::Idle;
};

// Reads until the answer to a DA1 request has gone by, `ms` have passed or
// the input ends. Anything else read meanwhile is dropped, as the flush
// that follows would drop it.
void awaitDa1Answer(int fd, int ms) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    Da1AnswerScanner scanner;
    for (;;) {
        const long left = ms - elapsedMs(start);
        if (left <= 0) return;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(p.revents & POLLIN)) return;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i)
            if (scanner.feed(buf[i])) return;
    }
}

// Puts the system's own action for `sig` back; returns the one it replaces.
struct sigaction setDefaultAction(int sig) {
    struct sigaction dfl {}, was {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, &was);
    return was;
}

// Ends the process by `sig` itself, so that whoever waits for it sees it
// die of that signal.
[[noreturn]] void dieOf(int sig) {
    setDefaultAction(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // only if the signal somehow let us live
}

void onPipedSignal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    (void)!::write(g_state.pipe[1], &b, 1);
    errno = saved;
}

void onEndSignal(int sig) {
    rt::pending::removePendingTempFile();
    restore();
    dieOf(sig);
}

void onCrashSignal(int sig, siginfo_t* info, void*) {
    rt::pending::removePendingTempFile();
    restore();
    const bool sent = !info || info->si_code <= 0 || sig == SIGABRT;
    const struct sigaction* old = previousAction(sig);
    if (old && isHandler(*old)) {
        // Someone watched for crashes before us (a sanitizer, a crash
        // reporter): theirs is the rest.
        sigaction(sig, old, nullptr);
        if (sent) raise(sig);  // delivered to it once we return
        return;
    }
    if (sent) dieOf(sig);
    // A fault comes back by itself when the instruction runs again, and
    // then the core shows where it happened.
    setDefaultAction(sig);
}

[[noreturn]] void onTerminate() {
    restore();
    if (g_state.previousTerminate) g_state.previousTerminate();
    std::abort();
}

void onExit() { restore(); }

// While one ending handler restores the tty, no other may cut in.
sigset_t endingMask() {
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : kEndSignals) sigaddset(&mask, sig);
    for (int sig : kCrashSignals) sigaddset(&mask, sig);
    return mask;
}

// Installs the action and keeps the one it replaces, to put back later.
void setAction(int sig, const struct sigaction& sa) {
    Saved& s = g_state.previous[g_state.previousCount++];
    s.signal = sig;
    sigaction(sig, &sa, &s.action);
}

}  // namespace

void install(int inFd, int outFd, const termios& saved) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "signal pipe");
    for (int fd : fds) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    g_state.pipe[0] = fds[0];
    g_state.pipe[1] = fds[1];
    g_state.inFd = inFd;
    g_state.outFd = outFd;
    g_state.tty = saved;
    g_state.previousCount = 0;

    struct sigaction piped {};
    piped.sa_handler = onPipedSignal;
    piped.sa_flags = SA_RESTART;
    sigemptyset(&piped.sa_mask);
    for (int sig : kPipedSignals) setAction(sig, piped);

    struct sigaction ending {};
    ending.sa_handler = onEndSignal;
    ending.sa_mask = endingMask();
    for (int sig : kEndSignals) {
        // Ignored or handled by whoever started us (nohup, a profiler):
        // theirs to keep.
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL || isHandler(current)) continue;
        setAction(sig, ending);
    }

    struct sigaction crash {};
    crash.sa_sigaction = onCrashSignal;
    crash.sa_flags = SA_SIGINFO;
    crash.sa_mask = endingMask();
    for (int sig : kCrashSignals) setAction(sig, crash);

    g_state.previousTerminate = std::set_terminate(onTerminate);
    static const bool atExitHooked = std::atexit(onExit) == 0;
    (void)atExitHooked;
}

void uninstall() {
    for (int i = g_state.previousCount - 1; i >= 0; --i)
        sigaction(g_state.previous[i].signal, &g_state.previous[i].action, nullptr);
    g_state.previousCount = 0;
    if (std::get_terminate() == onTerminate) std::set_terminate(g_state.previousTerminate);
    for (int& fd : g_state.pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

int signalPipe() { return g_state.pipe[0]; }

void arm() { g_state.armed.store(true); }

bool restore() noexcept {
    // Disarmed only at the end: a signal that cuts into an orderly restore
    // restores again in full before the process dies.
    if (!g_state.armed.load()) return false;
    if (writeAll(g_state.outFd, std::string_view(g_restorePrefix, g_restorePrefixSize.load())) &&
        writeAll(g_state.outFd, kLeave) && g_state.answersDa1.load() && writeAll(g_state.outFd, kDa1Request)) {
        // Until the terminal has read the reset, a signal character typed
        // meanwhile would flush it away unread; raw mode still keeps that
        // character a plain byte.
        awaitDa1Answer(g_state.inFd, kDa1WaitMs);
    }
    // Flushing drops input still on its way, such as a late mouse report,
    // that would otherwise land on the shell's command line.
    tcsetattr(g_state.inFd, TCSAFLUSH, &g_state.tty);
    g_state.armed.store(false);
    return true;
}

void setRestorePrefix(std::string_view bytes) noexcept {
    g_restorePrefixSize.store(0);
    const unsigned n = bytes.size() < kRestorePrefixMax ? static_cast<unsigned>(bytes.size()) : kRestorePrefixMax;
    for (unsigned i = 0; i < n; ++i) g_restorePrefix[i] = bytes[i];
    g_restorePrefixSize.store(n);
}

void setAnswersDa1(bool answers) noexcept { g_state.answersDa1.store(answers); }

void stopProcess() {
    const struct sigaction ours = setDefaultAction(SIGTSTP);
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &set, &old);
    raise(SIGTSTP);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace rt::term::guard
