#include "rt/internal/tty_guard.h"
#include "rt/internal/terminal_sequences.h"

#include <algorithm>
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
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace rt::term::guard {

namespace {

// CAN first ends any sequence a cut-off frame left open, and ESC ( B any
// line drawing; then every mode we set, in reverse. The screen is cleared
// and the cursor homed before the alternate screen is left: where there is
// none (GNU screen without altscreen) nothing of the frames stays and the
// shell starts on a clean line; where there is one, leaving it brings back
// the main screen and the cursor as they were.
constexpr std::string_view kLeave =
    seq::join<seq::kCancel, seq::kAsciiSet, seq::kSyncEnd, seq::kPasteOff, seq::kMouseSgrOff, seq::kMouseDragOff,
              seq::kMouseButtonsOff, seq::kPenReset, seq::kEraseScreen, seq::kHome, seq::kShowCursor,
              seq::kAltScreenOff>;
// A terminal answers in order, so its answer to this proves it has read
// everything before it.
constexpr std::string_view kDa1Request = seq::kDa1;
// The wait for that answer: a few of the round trips measured at start-up,
// so that on a slow link the answer is read here and never by the shell.
constexpr int kDa1WaitMs = 300;
constexpr int kDa1WaitMaxMs = 2000;
constexpr int kDa1WaitRoundTrips = 3;
// How long a write of the restore may wait for a tty that takes nothing.
constexpr int kWriteWaitMs = 500;

// Every signal whose default action ends the process and that can be
// caught, but for the real-time ones, known only at run time.
constexpr int kEndSignals[] = {
    SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP, SIGIO,  // SIGPOLL is SIGIO
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kPipedSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

template <class F>
void forEachEndSignal(F f) {
    for (int sig : kEndSignals) f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

struct Saved {
    int signal;
    struct sigaction action;
};

struct State {
    int inFd = -1;
    int outFd = -1;         // the tty's output, through an open of our own where we could make one
    bool ownOutFd = false;  // outFd is that open, to close
    termios tty{};
    std::atomic<bool> armed{false};
    int pipe[2] = {-1, -1};
    Saved previous[NSIG]{};  // each signal at most once
    int previousCount = 0;
    std::terminate_handler previousTerminate = nullptr;
    std::atomic<bool> answersDa1{false};
    std::atomic<int> da1WaitMs{kDa1WaitMs};
    // While the start-up DA1 answer is still to come: when it was asked
    // for (monotonic ms) and how long it is waited for; -1 otherwise.
    std::atomic<long> probeSentMs{-1};
    std::atomic<int> probeWaitMs{0};
    std::atomic<bool> outputStuck{false};  // a write gave up: the rest of the restore skips them
    std::atomic<bool> stopIgnored{false};  // SIGTSTP was ignored when we came
};
State g_state;

// Kept apart from State, so that a signal never reads a half-copied prefix:
// the length is cleared before the copy and set after it.
char g_restorePrefix[kRestorePrefixMax];
std::atomic<unsigned> g_restorePrefixSize{0};

std::atomic<SignalCleanup> g_cleanupOnSignal{nullptr};

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<long>::is_always_lock_free);
static_assert(std::atomic<SignalCleanup>::is_always_lock_free);

long monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

const struct sigaction* previousAction(int sig) {
    for (int i = 0; i < g_state.previousCount; ++i)
        if (g_state.previous[i].signal == sig) return &g_state.previous[i].action;
    return nullptr;
}

bool isHandler(const struct sigaction& sa) {
    return (sa.sa_flags & SA_SIGINFO) || (sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN);
}

// One write that cannot block. Our own open of the tty is non-blocking
// already; the one we share with the shell is made so for this write only,
// since the flag belongs to the shell's open file too.
ssize_t writeNow(int fd, std::string_view bytes) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK)) return ::write(fd, bytes.data(), bytes.size());
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    const int saved = errno;
    fcntl(fd, F_SETFL, flags);
    errno = saved;
    return n;
}

// Output the user stopped (TCOOFF, Ctrl+S, Scroll Lock) is restarted: at the
// end it would hold back the reset, and the shell's prompt after it. A tty
// that still takes nothing (a terminal that stopped reading) is given
// kWriteWaitMs, and then the restore goes on without it.
bool writeAll(int fd, std::string_view bytes) {
    if (g_state.outputStuck.load()) return false;
    const long deadline = monotonicMs() + kWriteWaitMs;
    bool restarted = false;
    while (!bytes.empty()) {
        const ssize_t n = writeNow(fd, bytes);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        if (!restarted) {
            tcflow(fd, TCOON);
            restarted = true;
            continue;
        }
        const long left = deadline - monotonicMs();
        pollfd p{fd, POLLOUT, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) == 0) {
            g_state.outputStuck.store(true);
            return false;
        }
    }
    return true;
}

// Spots CSI ? <digits and semicolons> c in a stream of bytes.
class Da1AnswerScanner {
public:
    bool feed(char c) {
        if (c == seq::kEsc) {
            state_ = State::Escape;
            return false;
        }
        switch (state_) {
        case State::Escape: state_ = c == '[' ? State::Csi : State::Idle; break;
        case State::Csi: state_ = c == '?' ? State::Parameters : State::Idle; break;
        case State::Parameters:
            if (c == seq::kDaFinal) return true;
            if ((c < '0' || c > '9') && c != ';') state_ = State::Idle;
            break;
        case State::Idle: break;
        }
        return false;
    }

private:
    enum class State { Idle, Escape, Csi, Parameters } state_ = State::Idle;
};

// Reads until the answer to a DA1 request has gone by (true), `ms` have
// passed or the input ends. Anything else read meanwhile is dropped, as the
// flush that follows would drop it.
bool awaitDa1Answer(int fd, long ms) {
    const long deadline = monotonicMs() + ms;
    Da1AnswerScanner scanner;
    for (;;) {
        const long left = deadline - monotonicMs();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(p.revents & POLLIN)) return false;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i)
            if (scanner.feed(buf[i])) return true;
    }
}

int da1WaitFor(long roundTripMs) {
    return static_cast<int>(std::clamp(std::min<long>(roundTripMs, kDa1WaitMaxMs) * kDa1WaitRoundTrips,
                                       long{kDa1WaitMs}, long{kDa1WaitMaxMs}));
}

// Leaving before the start-up queries are answered would leave their
// answers to the shell: they are read here first, and their round trip
// then sets the wait for the answer to our own request.
void awaitStartupAnswers() {
    const long sent = g_state.probeSentMs.exchange(-1);
    if (sent < 0) return;
    const long left = sent + g_state.probeWaitMs.load() - monotonicMs();
    if (left <= 0 || !awaitDa1Answer(g_state.inFd, left)) return;
    g_state.da1WaitMs.store(da1WaitFor(monotonicMs() - sent));
    g_state.answersDa1.store(true);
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

// A signal ends us without waiting for start-up answers still to come: a
// terminal that answers nothing would hold the end up for the whole wait.
void forgetStartupAnswers() { g_state.probeSentMs.store(-1); }

void cleanUpForSignal() {
    if (const SignalCleanup cleanup = g_cleanupOnSignal.load()) cleanup();
}

void onEndSignal(int sig) {
    cleanUpForSignal();
    forgetStartupAnswers();
    restore();
    dieOf(sig);
}

void onCrashSignal(int sig, siginfo_t* info, void*) {
    cleanUpForSignal();
    forgetStartupAnswers();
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
    forEachEndSignal([&](int sig) { sigaddset(&mask, sig); });
    for (int sig : kCrashSignals) sigaddset(&mask, sig);
    return mask;
}

// Our own open of the tty for the restore's writes, non-blocking: a write
// there can never block, and the shell's open file keeps its flags. -1
// where the tty cannot be opened again (no /proc, another user's tty).
int openOwnOutput(int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return -1;
    if (isatty(own) != isatty(fd)) {
        ::close(own);
        return -1;
    }
    return own;
}

// Installs the action and keeps the one it replaces, to put back later,
// unless `keepTheirs` says that one stays: then it is put straight back. One
// call where a look first would take two; the caller holds every signal back
// meanwhile, so none meets ours where it was not to be.
template <class KeepTheirs>
void setAction(int sig, const struct sigaction& sa, KeepTheirs keepTheirs) {
    if (g_state.previousCount == static_cast<int>(std::size(g_state.previous))) return;
    Saved& s = g_state.previous[g_state.previousCount];
    s.signal = sig;
    if (sigaction(sig, &sa, &s.action) != 0) return;
    if (keepTheirs(s.action)) {
        sigaction(sig, &s.action, nullptr);
        return;
    }
    ++g_state.previousCount;
}

bool isIgnore(const struct sigaction& sa) { return !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_IGN; }

}  // namespace

void install(int inFd, int outFd, const termios& saved) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "signal pipe");
    g_state.pipe[0] = fds[0];
    g_state.pipe[1] = fds[1];
    g_state.inFd = inFd;
    const int own = openOwnOutput(outFd);
    g_state.ownOutFd = own >= 0;
    g_state.outFd = own >= 0 ? own : outFd;
    g_state.tty = saved;
    g_state.previousCount = 0;
    g_state.probeSentMs.store(-1);
    g_state.answersDa1.store(false);
    g_state.da1WaitMs.store(kDa1WaitMs);

    // Held back while the actions change: one that comes meanwhile goes to
    // whatever stays, and an action put back to SIG_IGN drops it.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    const auto neverTheirs = [](const struct sigaction&) { return false; };

    // Ignored by whoever started us, SIGTSTP stays so: a shell without job
    // control could never continue us.
    g_state.stopIgnored.store(false);
    struct sigaction piped {};
    piped.sa_handler = onPipedSignal;
    piped.sa_flags = SA_RESTART;
    sigemptyset(&piped.sa_mask);
    for (int sig : kPipedSignals) {
        if (sig != SIGTSTP) {
            setAction(sig, piped, neverTheirs);
            continue;
        }
        setAction(sig, piped, [](const struct sigaction& theirs) {
            g_state.stopIgnored.store(isIgnore(theirs));
            return isIgnore(theirs);
        });
    }

    // Ignored or handled by whoever started us (nohup, a profiler): theirs
    // to keep.
    struct sigaction ending {};
    ending.sa_handler = onEndSignal;
    ending.sa_mask = endingMask();
    forEachEndSignal([&](int sig) {
        setAction(sig, ending,
                  [](const struct sigaction& theirs) { return theirs.sa_handler != SIG_DFL || isHandler(theirs); });
    });

    // Ignored crash signals too stay ignored; a handler there before gets
    // the crash after us.
    struct sigaction crash {};
    crash.sa_sigaction = onCrashSignal;
    crash.sa_flags = SA_SIGINFO;
    crash.sa_mask = endingMask();
    for (int sig : kCrashSignals) setAction(sig, crash, isIgnore);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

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
    if (g_state.ownOutFd) ::close(g_state.outFd);
    g_state.ownOutFd = false;
    g_state.outFd = -1;
}

void setCleanupOnSignal(SignalCleanup cleanup) noexcept { g_cleanupOnSignal.store(cleanup); }

int signalPipe() { return g_state.pipe[0]; }

void arm() {
    g_state.outputStuck.store(false);
    g_state.armed.store(true);
}

bool restore() noexcept {
    // Disarmed only at the end: a signal that cuts into an orderly restore
    // restores again in full before the process dies.
    if (!g_state.armed.load()) return false;
    if (writeAll(g_state.outFd, std::string_view(g_restorePrefix, g_restorePrefixSize.load())) &&
        writeAll(g_state.outFd, kLeave)) {
        awaitStartupAnswers();
        if (g_state.answersDa1.load() && writeAll(g_state.outFd, kDa1Request)) {
            // Until the terminal has read the reset, a signal character typed
            // meanwhile would flush it away unread; raw mode still keeps that
            // character a plain byte.
            awaitDa1Answer(g_state.inFd, g_state.da1WaitMs.load());
        }
    }
    // Flushing drops input still on its way, such as a late mouse report,
    // that would otherwise land on the shell's command line. Not TCSAFLUSH:
    // its wait for the output to drain has no end when output cannot leave.
    tcflush(g_state.inFd, TCIFLUSH);
    tcsetattr(g_state.inFd, TCSANOW, &g_state.tty);
    g_state.armed.store(false);
    return true;
}

void setRestorePrefix(std::string_view bytes) noexcept {
    g_restorePrefixSize.store(0);
    const unsigned n = bytes.size() < kRestorePrefixMax ? static_cast<unsigned>(bytes.size()) : kRestorePrefixMax;
    for (unsigned i = 0; i < n; ++i) g_restorePrefix[i] = bytes[i];
    g_restorePrefixSize.store(n);
}

void expectDa1Answer(int withinMs) noexcept {
    g_state.probeWaitMs.store(withinMs);
    g_state.probeSentMs.store(monotonicMs());
}

void setAnswersDa1(bool answers, int roundTripMs) noexcept {
    g_state.da1WaitMs.store(da1WaitFor(roundTripMs));
    g_state.answersDa1.store(answers);
    g_state.probeSentMs.store(-1);
}

bool mayStop() noexcept { return !g_state.stopIgnored.load(); }

void stopProcess() {
    if (!mayStop()) return;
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
