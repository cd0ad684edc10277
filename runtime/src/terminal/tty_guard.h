// The process-wide side of taking over a tty: what to restore, the signal
// handlers, and the pipe through which signals reach the event loop. All
// the restoring here is async-signal-safe.
#pragma once

#include <string_view>
#include <termios.h>

namespace rt::term::guard {

// Records the tty and installs the handlers. Every catchable signal whose
// default ends the process (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, ...)
// removes the temporary file of a save under way, restores the tty and
// then kills the process with that same signal; one that was ignored or
// handled already when this is called is left as it was. A crash (SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE, SIGILL) does the same, or goes on to the
// handler that was there before; SIGWINCH, SIGTSTP and SIGCONT are
// written to the pipe. Also hooks std::terminate and exit. Throws
// std::system_error when the pipe cannot be made.
void install(int inFd, int outFd, const termios& saved);
// Puts the previous handlers back (the tty itself is restored by restore()).
void uninstall();

// The read end of the signal pipe: one byte per signal, the signal number.
int signalPipe();

// From now on every way out restores the tty.
void arm();
// Restores the tty if armed (leaving raw mode, the alternate screen, mouse
// reporting and bracketed paste) and disarms; true when it did. With a
// terminal that answers DA1 it first waits, up to 300 ms, until the
// terminal has read the reset.
bool restore() noexcept;

// Bytes restore() writes before its own reset: the terminal's modes the
// program changed, put back as they were. At most kRestorePrefixMax bytes
// (longer is cut off); empty for none.
constexpr unsigned kRestorePrefixMax = 64;
void setRestorePrefix(std::string_view bytes) noexcept;

// Whether the terminal answered DA1 at start-up, so that restore() may
// wait for a DA1 answer to know the terminal has read the reset.
void setAnswersDa1(bool answers) noexcept;

// Stops the process as the default SIGTSTP action does; returns after SIGCONT.
void stopProcess();

}  // namespace rt::term::guard
