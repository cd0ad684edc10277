#include "tty_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace rt::term::guard {

namespace {

// CAN first ends any sequence a cut-off frame left open; then every mode
// we set, in reverse, and the cursor shown again.
constexpr std::string_view kLeave =
    "\x18\x1b[?2026l\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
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
static_assert(std::atomic<bool>::is_always_lock_free);

const struct sigaction* previousAction(int sig) {
    for (int i = 0; i < g_state.previousCount; ++i)
        if (g_state.previous[i].signal == sig) return &g_state.previous[i].action;
    return nullptr;
}

void writeAll(int fd, std::string_view bytes) {
    int tries = 0;
    while (!bytes.empty() && tries < 100) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
        else if (n < 0 && errno != EINTR && errno != EAGAIN) return;
        ++tries;
    }
}

void onPipedSignal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    (void)!::write(g_state.pipe[1], &b, 1);
    errno = saved;
}

void onEndSignal(int sig) {
    restore();
    _exit(128 + sig);
}

void onCrashSignal(int sig, siginfo_t* info, void*) {
    restore();
    const struct sigaction* old = previousAction(sig);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    if (!old || old->sa_handler == SIG_IGN) old = &fallback;
    sigaction(sig, old, nullptr);
    // A fault comes back by itself when the instruction runs again; a sent
    // signal has to be raised once more.
    if (!info || info->si_code <= 0 || sig == SIGABRT) raise(sig);
}

[[noreturn]] void onTerminate() {
    restore();
    if (g_state.previousTerminate) g_state.previousTerminate();
    std::abort();
}

void onExit() { restore(); }

// Installs the action and keeps the one it replaces, to put back later.
void setAction(int sig, struct sigaction sa) {
    sigemptyset(&sa.sa_mask);
    Saved& s = g_state.previous[g_state.previousCount++];
    s.signal = sig;
    sigaction(sig, &sa, &s.action);
}

void setHandler(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    setAction(sig, sa);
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

    for (int sig : kPipedSignals) setHandler(sig, onPipedSignal, SA_RESTART);
    for (int sig : kEndSignals) setHandler(sig, onEndSignal, 0);
    for (int sig : kCrashSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = onCrashSignal;
        sa.sa_flags = SA_SIGINFO;
        setAction(sig, sa);
    }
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
    if (!g_state.armed.exchange(false)) return false;
    writeAll(g_state.outFd, kLeave);
    // Flushing drops input still on its way, such as a late mouse report,
    // that would otherwise land on the shell's command line.
    tcsetattr(g_state.inFd, TCSAFLUSH, &g_state.tty);
    return true;
}

void setAnswersDa1(bool answers) noexcept { g_state.answersDa1.store(answers); }

void stopProcess() {
    struct sigaction dfl {}, ours {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &ours);
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &set, &old);
    raise(SIGTSTP);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace rt::term::guard
