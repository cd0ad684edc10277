// The real terminal: a Display and an InputSource over a tty. While one
// exists the tty is in raw mode on the alternate screen with mouse
// reporting and bracketed paste on, and Meta and Alt come as an ESC prefix
// where the terminal said it can switch that; every way out puts it back.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>

#include "rt/internal/device.h"
#include "rt/internal/gpm_mouse.h"
#include "rt/internal/terminal_input.h"
#include "rt/internal/terminal_output.h"
#include "rt/internal/terminal_probe.h"

namespace rt::term {

class Terminal : public Display, public InputSource {
public:
    // Takes over the tty (inFd for input and modes, outFd for output) with
    // these capabilities, asking the terminal nothing. Throws
    // std::system_error when it cannot. Only one may exist at a time.
    Terminal(int inFd, int outFd, Capabilities caps);
    // The same, but asks the terminal what it can do: the answers and `env`
    // decide the capabilities. The first present waits until
    // kFirstAnswerWaitMs after the queries at most for the answers, so that
    // the first frame is drawn once in the right colours;
    // an answer that comes later, up to kAnswerWaitMs after the queries,
    // still counts, and repaints the screen when it changes the colours.
    Terminal(int inFd, int outFd, const TerminalEnvironment& env);
    static constexpr int kFirstAnswerWaitMs = 50;
    // As long as the exit waits at most for its DA1 answer: on a link that
    // slow the start-up answers still count, and none is left to the shell.
    static constexpr int kAnswerWaitMs = 2000;
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // A frame larger than the terminal is shown through a view of the
    // terminal's size, scrolled only as far as the KeepInView last told
    // needs (so it follows the focus where the window does not fit); where
    // even its least does not fit, a notice asks for that much room.
    void present(const TextScreen& frame, const CursorState& cursor) override;
    void keepInView(const KeepInView& v) override { inView_ = v; }
    void invalidate() override;
    int availableRows() const override { return rows_; }
    int availableColumns() const override { return columns_; }

    // Blocks on the tty and the signal pipe; no timer runs while idle. Ctrl+Z
    // suspends the process inside this call and comes back as a RepaintEvent.
    std::optional<InputEvent> waitEvent() override;

    // Stops the process as Ctrl+Z does: the terminal restored meanwhile,
    // raw mode and a full repaint after `fg`.
    void suspend();

    // The terminal was asked on the variables alone: TERM's terminfo entry,
    // the locale and the console behind the tty are read while the answers
    // travel, before any answer is read.
    void learnTerminfoLocaleAndConsole();

    const Capabilities& capabilities() const { return presenter_.capabilities(); }
    const TerminalAnswers& answers() const { return answers_; }
    // Whether the mouse comes from gpm (a Linux console with its daemon).
    bool mouseFromGpm() const { return gpm_.fd() >= 0; }
    // Waits up to `ms` more for the answers still outstanding (keys typed
    // meanwhile are kept for waitEvent).
    void awaitAnswers(int ms);

private:
    Terminal(int inFd, int outFd, Capabilities caps, const TerminalEnvironment* env);
    void awaitFirstAnswers();
    void takeReplies();
    void settleAnswers();
    void setKeyModes();
    int answerWaitLeftMs() const;
    void expireAnswersWhenDue();
    void enter();
    void leave();
    void querySize();
    void write(std::string_view bytes);
    bool readInput();
    void handleSignals();
    void readMouse();
    void queue(const InputEvent& ev);
    bool tooSmall() const;
    void scrollView(const CursorState& cursor);
    void showNotice();

    int inFd_, outFd_;
    termios saved_{};
    Presenter presenter_;
    InputDecoder decoder_;
    std::optional<TextScreen> shown_;  // what the terminal shows, if known
    int rows_ = 25, columns_ = 80;
    int frameRows_ = 0, frameColumns_ = 0;  // the size of the last frame presented
    int needRows_ = 0, needColumns_ = 0;    // the least of it that must show, 0 before the first
    KeepInView inView_;
    int originRow_ = 0, originCol_ = 0;     // where it stands, centred in a larger terminal
    int viewRow_ = 0, viewCol_ = 0;         // its cell in the terminal's top left, where the terminal is smaller
    bool noticeShown_ = false;
    bool broken_ = false;  // writes failed: the terminal has gone
    bool inputEnded_ = false;
    std::deque<InputEvent> events_;
    std::optional<TerminalEnvironment> env_;  // set when the terminal is asked
    bool asked_ = false, settled_ = false, firstWaitDone_ = false;
    std::chrono::steady_clock::time_point askedAt_;
    TerminalAnswers answers_;
    std::string keyModesOn_;  // the key modes set once the answers settled
    bool consoleKeys_ = false;  // a Linux console: its shift state is read at the keys that take it
    GpmMouse gpm_;              // its mouse, where a gpm daemon runs
};

// Why a terminal of this TERM cannot be used; empty when it can.
std::string unusableTermReason(std::string_view term);

// The process's terminal on standard input and output, asked what it can
// do; null with the reason in `whyNot` when there is no usable terminal.
std::unique_ptr<Terminal> openTerminal(std::string& whyNot);

}  // namespace rt::term
