// The process-wide side of taking over a tty: what to restore, the signal
// handlers, and the pipe through which signals reach the event loop. All
// the restoring here is async-signal-safe.
#pragma once

#include <string_view>
#include <termios.h>

namespace rt::term::guard {

// Records the tty and installs the handlers. Every catchable signal whose
// default ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1,
// SIGIO, SIGRTMIN to SIGRTMAX, ...) runs the cleanup setCleanupOnSignal()
// gave, restores the tty and then kills the process with that same signal; one that was ignored or handled already when this is called is
// left as it was. A crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) does
// the same, or goes on to the handler that was there before; ignored, it
// stays ignored. SIGWINCH, SIGTSTP and SIGCONT are written to the pipe
// (SIGTSTP not when it was ignored). Also hooks std::terminate and exit.
// Throws std::system_error when the pipe cannot be made.
void install(int inFd, int outFd, const termios& saved);
// What a signal that ends the process removes before it restores the tty
// (start-up gives the files' pending temporary file), since the tty knows
// nothing of files. It runs in a signal handler, so it must be
// async-signal-safe; null for nothing.
using SignalCleanup = void (*)() noexcept;
void setCleanupOnSignal(SignalCleanup cleanup) noexcept;
// Puts the previous handlers back (the tty itself is restored by restore()).
void uninstall();

// The read end of the signal pipe: one byte per signal, the signal number.
int signalPipe();

// From now on every way out restores the tty.
void arm();
// Restores the tty if armed (leaving raw mode, the alternate screen, mouse
// reporting and bracketed paste) and disarms; true when it did. With a
// terminal that answers DA1 it first waits until the terminal has read the
// reset: a few times the round trip measured at start-up, from 300 ms to
// 2 s. No write here waits long for a tty that takes nothing: stopped
// output is restarted, and the rest is given up after half a second.
bool restore() noexcept;

// Bytes restore() writes before its own reset: the terminal's modes the
// program changed, put back as they were. At most kRestorePrefixMax bytes
// (longer is cut off); empty for none.
constexpr unsigned kRestorePrefixMax = 64;
void setRestorePrefix(std::string_view bytes) noexcept;

// The start-up queries, DA1 last, have just been sent, their answers taken
// for `withinMs`: until setAnswersDa1() says how that went, an orderly
// restore() first reads the answers, so that none reaches the shell.
void expectDa1Answer(int withinMs) noexcept;
// Whether the terminal answered DA1 at start-up, and how long it took, so
// that restore() may wait for a DA1 answer to know the terminal has read
// the reset.
void setAnswersDa1(bool answers, int roundTripMs) noexcept;

// False when SIGTSTP was ignored when install() ran: then nothing stops us.
bool mayStop() noexcept;
// Stops the process as the default SIGTSTP action does; returns after
// SIGCONT, or at once when !mayStop().
void stopProcess();

}  // namespace rt::term::guard
