// The real terminal: a Display and an InputSource over a tty. While one
// exists the tty is in raw mode on the alternate screen with mouse
// reporting and bracketed paste on; every way out puts it back.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>

#include "rt/device.h"
#include "rt/terminal_input.h"
#include "rt/terminal_output.h"

namespace rt::term {

class Terminal : public Display, public InputSource {
public:
    // Takes over the tty (inFd for input and modes, outFd for output).
    // Throws std::system_error when it cannot. Only one may exist at a time.
    Terminal(int inFd, int outFd, Capabilities caps);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void present(const TextScreen& frame, const CursorState& cursor) override;
    void invalidate() override;
    int availableRows() const override { return rows_; }
    int availableColumns() const override { return columns_; }

    // Blocks on the tty and the signal pipe; no timer runs while idle. Ctrl+Z
    // suspends the process inside this call and comes back as a RepaintEvent.
    std::optional<InputEvent> waitEvent() override;

    // Stops the process as Ctrl+Z does: the terminal restored meanwhile,
    // raw mode and a full repaint after `fg`.
    void suspend();

    const Capabilities& capabilities() const { return presenter_.capabilities(); }

private:
    void enter();
    void leave();
    void querySize();
    void write(std::string_view bytes);
    bool readInput();
    void handleSignals();
    void queue(const InputEvent& ev);
    bool frameFits() const;

    int inFd_, outFd_;
    termios saved_{};
    Presenter presenter_;
    InputDecoder decoder_;
    std::optional<TextScreen> shown_;  // what the terminal shows, if known
    int rows_ = 25, columns_ = 80;
    int frameRows_ = 0, frameColumns_ = 0;  // the size of the last frame presented
    int originRow_ = 0, originCol_ = 0;     // where it stands, centred in a larger terminal
    bool noticeShown_ = false;
    bool broken_ = false;  // writes failed: the terminal has gone
    bool inputEnded_ = false;
    std::deque<InputEvent> events_;
};

// The process's terminal on standard input and output, with the
// capabilities that TERM and COLORTERM name; null with the reason in
// `whyNot` when there is no usable terminal.
std::unique_ptr<Terminal> openTerminal(std::string& whyNot);

// Puts the tty back as it was before the Terminal took it over: safe to
// call from a signal handler, from std::terminate or an error path, any
// number of times; does nothing when no Terminal holds the tty.
void emergencyRestore() noexcept;

}  // namespace rt::term
