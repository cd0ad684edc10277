#include "rt/internal/terminal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <span>
#include <sys/ioctl.h>
#include <system_error>
#include <vector>
#include <unistd.h>

#include "rt/internal/gpm_mouse.h"
#include "rt/internal/linux_console.h"
#include "rt/internal/terminal_sequences.h"
#include "rt/internal/tty_guard.h"

namespace rt::term {

namespace {

// The alternate screen, the cursor hidden, button and drag reports in the
// SGR form, bracketed paste.
constexpr std::string_view kEnter =
    seq::join<seq::kAltScreenOn, seq::kHideCursor, seq::kMouseButtonsOn, seq::kMouseDragOn, seq::kMouseSgrOn,
              seq::kPasteOn>;

constexpr size_t kReadChunk = 4096;

bool g_terminalExists = false;

termios rawMode(termios t) {
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// Ctrl+C, which ends the program as an interrupt would while nothing of it shows.
bool isInterruptKey(const KeyEvent& k) { return isCtrlLetter(k, 'C'); }

bool isSuspendKey(const InputEvent& ev) {
    const auto* k = std::get_if<KeyEvent>(&ev);
    return k && isCtrlLetter(*k, 'Z');
}

}  // namespace

Terminal::Terminal(int inFd, int outFd, Capabilities caps) : Terminal(inFd, outFd, caps, nullptr) {}

Terminal::Terminal(int inFd, int outFd, const TerminalEnvironment& env)
    : Terminal(inFd, outFd, decideCapabilities(env, TerminalAnswers{}), &env) {}

Terminal::Terminal(int inFd, int outFd, Capabilities caps, const TerminalEnvironment* env)
    : inFd_(inFd), outFd_(outFd), presenter_(caps) {
    if (env) env_ = *env;
    if (g_terminalExists) throw std::system_error(EBUSY, std::generic_category(), "the terminal is already in use");
    if (tcgetattr(inFd_, &saved_) != 0) throw std::system_error(errno, std::generic_category(), "terminal modes");
    guard::install(inFd_, outFd_, saved_);
    g_terminalExists = true;
    consoleKeys_ = consoleShiftState(inFd_).has_value();
    querySize();
    enter();
}

// The program loads and composes while the answers travel; the first frame
// waits for what is still outstanding.
void Terminal::awaitFirstAnswers() {
    if (!asked_ || firstWaitDone_) return;
    firstWaitDone_ = true;
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - askedAt_);
    awaitAnswers(kFirstAnswerWaitMs - static_cast<int>(spent.count()));
    if (!settled_) presenter_.setCapabilities(decideCapabilities(*env_, answers_));
}

void Terminal::learnTerminfoLocaleAndConsole() {
    if (!env_) return;
    addTerminfoLocaleAndConsole(*env_, inFd_);
    if (!settled_) presenter_.setCapabilities(decideCapabilities(*env_, answers_));
}

Terminal::~Terminal() {
    leave();
    guard::setRestorePrefix({});
    guard::uninstall();
    g_terminalExists = false;
}

void Terminal::enter() {
    guard::arm();  // before the change, so that a signal in between still restores
    const termios raw = rawMode(saved_);
    tcsetattr(inFd_, TCSANOW, &raw);
    broken_ = false;
    std::string bytes(kEnter);
    bytes += keyModesOn_;  // back from a stop: set again as before
    if (env_ && !asked_) {
        // On the last row, so that no position reply reads as a key (those say row 1).
        const int testRow = rows_ > 1 ? rows_ : 0;
        bytes += probeQueries(testRow);
        expectAnswers(decoder_, testRow);
        asked_ = true;
        askedAt_ = std::chrono::steady_clock::now();
        guard::expectDa1Answer(kAnswerWaitMs);
    }
    write(bytes);
    invalidate();
    // Again after a stop: gpm had the console meanwhile. While the console
    // itself is asked for mouse reports, gpm sends them there instead of
    // drawing its pointer and giving us the events.
    if (consoleKeys_ && gpm_.open()) write(seq::kMouseButtonsOff);
}

int Terminal::answerWaitLeftMs() const {
    if (!decoder_.awaitingAny()) return -1;
    const auto spent = std::chrono::steady_clock::now() - askedAt_;
    const auto left = kAnswerWaitMs - std::chrono::duration_cast<std::chrono::milliseconds>(spent).count();
    return static_cast<int>(std::max<decltype(left)>(left, 0));
}

void Terminal::awaitAnswers(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!settled_ && decoder_.awaitingAny() && !inputEnded_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{inFd_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<decltype(left)>(left, answerWaitLeftMs())));
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0 && (p.revents & POLLIN) && !readInput()) inputEnded_ = true;
        if (ready > 0 && !(p.revents & POLLIN)) inputEnded_ = true;
        expireAnswersWhenDue();
    }
}

// Past the wait, whatever has not been answered never will be.
void Terminal::expireAnswersWhenDue() {
    if (answerWaitLeftMs() != 0) return;
    decoder_.expire();
    settleAnswers();
}

void Terminal::takeReplies() {
    for (const TerminalReply& r : decoder_.takeReplies()) answers_.add(r);
    if (asked_ && !settled_ && !decoder_.awaitingAny()) settleAnswers();
}

// Every answer is in, or will not come: the capabilities are final.
void Terminal::settleAnswers() {
    if (settled_ || !env_) return;
    settled_ = true;
    const auto roundTrip = std::chrono::steady_clock::now() - askedAt_;
    guard::setAnswersDa1(answers_.primary.has_value(),
                         static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(roundTrip).count()));
    setKeyModes();
    const Capabilities now = presenter_.capabilities();
    const Capabilities decided = decideCapabilities(*env_, answers_);
    if (decided == now) return;
    presenter_.setCapabilities(decided);
    // Other colours or characters need a repaint; the rest only changes how frames are sent.
    if (shown_ && !decided.drawsAlike(now)) {
        invalidate();
        queue(RepaintEvent{});
    }
}

// Meta and Alt as an ESC prefix from now on, where the terminal knows the
// modes; every way out puts them back as they were (CAN first, in case a
// cut-off sequence is still open).
void Terminal::setKeyModes() {
    keyModesOn_ = escapeKeyModesOn(answers_);
    decoder_.setEightBitMeta(!metaSendsEscapeOnceSet(answers_));
    if (keyModesOn_.empty()) return;
    guard::setRestorePrefix("\x18" + escapeKeyModesBack(answers_));
    write(keyModesOn_);
}

void Terminal::leave() {
    gpm_.close();
    guard::restore();
}

void Terminal::suspend() {
    if (!guard::mayStop()) return;  // SIGTSTP ignored by whoever started us: Ctrl+Z does nothing
    leave();
    guard::stopProcess();
    enter();
    querySize();
    queue(RepaintEvent{});
}

void Terminal::querySize() {
    winsize ws{};
    if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        columns_ = ws.ws_col;
    }
    presenter_.setTerminalSize(rows_, columns_);
}

void Terminal::write(std::string_view bytes) {
    while (!bytes.empty() && !broken_) {
        const ssize_t n = ::write(outFd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            // Output stopped may stay so as long as the user likes; a signal
            // still ends the wait, since its handler never returns here.
            pollfd p{outFd_, POLLOUT, 0};
            poll(&p, 1, -1);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            broken_ = true;
        }
    }
}

// Before the first frame nothing is shown, and keys typed ahead are kept.
bool Terminal::tooSmall() const { return needRows_ > 0 && (rows_ < needRows_ || columns_ < needColumns_); }

void Terminal::showNotice() {
    if (noticeShown_) return;
    write(encodeSizeNotice(needRows_, needColumns_, rows_, columns_));
    noticeShown_ = true;
    shown_.reset();
    presenter_.forget();
}

// Along each axis the terminal is smaller on, the view moves by whole cells
// only as far as it must to show each rectangle, the earlier ones first:
// wholly where it fits, else as much of it as the view holds. One that
// cannot be shown so with those before it is passed over.
void Terminal::scrollView(const CursorState& cursor) {
    // On the stack: this runs for every frame.
    std::array<Rect, 5> keep;
    size_t kept = 0;
    for (const auto& r : {inView_.popup, inView_.focus})
        if (r) keep[kept++] = *r;
    if (cursor.visible) keep[kept++] = Rect{cursor.row, cursor.col, 1, 1};
    for (const auto& r : {inView_.window, inView_.icon})
        if (r) keep[kept++] = *r;
    auto scroll = [&](int at, int view, int frame, auto start, auto length) {
        if (view >= frame) return 0;
        int lo = 0, hi = frame - view;
        for (const Rect& r : std::span(keep.data(), kept)) {
            const int a = start(r), b = start(r) + length(r) - view;
            const int from = std::max(lo, std::min(a, b)), to = std::min(hi, std::max(a, b));
            if (from <= to) lo = from, hi = to;
        }
        return std::clamp(at, lo, hi);
    };
    viewRow_ = scroll(viewRow_, rows_, frameRows_, [](const Rect& r) { return r.top; },
                      [](const Rect& r) { return r.height; });
    viewCol_ = scroll(viewCol_, columns_, frameColumns_, [](const Rect& r) { return r.left; },
                      [](const Rect& r) { return r.width; });
}

void Terminal::present(const TextScreen& frame, const CursorState& cursor) {
    awaitFirstAnswers();
    frameRows_ = frame.height();
    frameColumns_ = frame.width();
    const Rect least = inView_.least  ? *inView_.least
                       : inView_.window ? *inView_.window
                       : inView_.icon ? *inView_.icon
                                      : Rect{0, 0, frameRows_, frameColumns_};
    const int needRows = std::max(1, least.height), needColumns = std::max(1, least.width);
    if (needRows != needRows_ || needColumns != needColumns_) noticeShown_ = false;  // another size to ask for
    needRows_ = needRows;
    needColumns_ = needColumns;
    if (tooSmall()) return showNotice();
    noticeShown_ = false;
    const int originRow = std::max(0, (rows_ - frameRows_) / 2), originCol = std::max(0, (columns_ - frameColumns_) / 2);
    if (originRow != originRow_ || originCol != originCol_) {
        // Moved: repaint it all, which clears the margin to the terminal's own colours.
        originRow_ = originRow;
        originCol_ = originCol;
        shown_.reset();
        presenter_.setOrigin(originRow_, originCol_);
    }
    scrollView(cursor);
    const int viewRows = std::min(rows_, frameRows_), viewColumns = std::min(columns_, frameColumns_);
    if (viewRows == frameRows_ && viewColumns == frameColumns_) {
        write(presenter_.encode(shown_ ? &*shown_ : nullptr, frame, cursor));
        shown_ = frame;
        return;
    }
    // The presenter gets only what shows: the frame cropped to the view.
    TextScreen view(viewColumns, viewRows);
    for (int r = 0; r < viewRows; ++r)
        std::copy_n(&frame.at(viewRow_ + r, viewCol_), viewColumns, &view.at(r, 0));
    CursorState moved = cursor;
    moved.row -= viewRow_;
    moved.col -= viewCol_;
    write(presenter_.encode(shown_ ? &*shown_ : nullptr, view, moved));
    shown_ = std::move(view);
}

void Terminal::invalidate() {
    shown_.reset();
    noticeShown_ = false;
    presenter_.forget();
}

void Terminal::queue(const InputEvent& ev) {
    if (const auto* m = std::get_if<MouseEvent>(&ev)) {
        if (tooSmall() || frameRows_ == 0) return;  // nothing on the screen to point at
        MouseEvent cell = *m;
        cell.row += viewRow_ - originRow_;
        cell.col += viewCol_ - originCol_;
        const bool inside = cell.row >= 0 && cell.row < frameRows_ && cell.col >= 0 && cell.col < frameColumns_;
        if (m->action == MouseAction::Drag || m->action == MouseAction::Release) {
            cell.row = std::clamp(cell.row, 0, frameRows_ - 1);
            cell.col = std::clamp(cell.col, 0, frameColumns_ - 1);
            events_.push_back(cell);
        } else if (inside) {
            events_.push_back(cell);
        }
        return;
    }
    if (const auto* k = std::get_if<KeyEvent>(&ev); k && tooSmall()) {
        // The user cannot see what a key would do: only the way out and the
        // suspend key work while the notice stands.
        if (isInterruptKey(*k)) raise(SIGINT);
        if (!isSuspendKey(ev)) return;
    }
    if (!events_.empty()) {
        // One resize or repaint stands for any number in a row.
        if (std::holds_alternative<ResizeEvent>(ev) && std::holds_alternative<ResizeEvent>(events_.back())) {
            events_.back() = ev;
            return;
        }
        if (std::holds_alternative<RepaintEvent>(ev) && std::holds_alternative<RepaintEvent>(events_.back())) return;
    }
    events_.push_back(ev);
}

bool Terminal::readInput() {
    char buf[kReadChunk];
    const ssize_t n = ::read(inFd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    std::vector<InputEvent> decoded;
    decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), decoded);
    // On the console, the shift keys still held give back what its keymap
    // dropped; the console is asked once a read, at its first key that takes them.
    std::optional<int> held;
    bool asked = false;
    for (InputEvent& ev : decoded) {
        if (auto* k = std::get_if<KeyEvent>(&ev); k && consoleKeys_ && takesConsoleShift(*k)) {
            if (!asked) {
                held = consoleShiftState(inFd_);
                asked = true;
            }
            if (held) *k = withConsoleShift(*k, shiftOfConsoleState(*held));
        }
        queue(ev);
    }
    takeReplies();
    return true;
}

void Terminal::readMouse() {
    std::vector<MouseEvent> got;
    gpm_.read(got);
    for (const MouseEvent& m : got) queue(m);
}

void Terminal::handleSignals() {
    unsigned char sigs[64];
    ssize_t n;
    while ((n = ::read(guard::signalPipe(), sigs, sizeof sigs)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            switch (sigs[i]) {
            case SIGWINCH:
                querySize();
                queue(ResizeEvent{rows_, columns_});
                break;
            case SIGTSTP:
                suspend();
                break;
            case SIGCONT:
                // Back from a stop we did not arrange: the shell may have
                // reset the tty meanwhile.
                enter();
                querySize();
                queue(RepaintEvent{});
                break;
            default:
                break;
            }
        }
    }
}

std::optional<InputEvent> Terminal::waitEvent() {
    for (;;) {
        if (!events_.empty()) {
            const InputEvent ev = events_.front();
            events_.pop_front();
            if (isSuspendKey(ev)) {
                suspend();
                continue;
            }
            return ev;
        }
        if (inputEnded_) return std::nullopt;
        pollfd fds[3] = {{inFd_, POLLIN, 0}, {guard::signalPipe(), POLLIN, 0}, {gpm_.fd(), POLLIN, 0}};
        const int sequenceWait = decoder_.timeoutMs();
        const int answerWait = settled_ ? -1 : answerWaitLeftMs();
        const bool sequenceFirst = sequenceWait >= 0 && (answerWait < 0 || sequenceWait <= answerWait);
        const int ready = poll(fds, 3, sequenceFirst ? sequenceWait : answerWait);
        if (ready < 0) {
            if (errno != EINTR) inputEnded_ = true;
            continue;
        }
        if (ready == 0) {
            if (sequenceFirst) {
                std::vector<InputEvent> decoded;
                decoder_.flushTimeout(decoded);
                for (const auto& ev : decoded) queue(ev);
            }
            expireAnswersWhenDue();
            continue;
        }
        if (fds[1].revents & POLLIN) handleSignals();
        if (fds[2].revents & POLLIN) readMouse();
        else if (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL)) gpm_.close();
        if (fds[0].revents & POLLIN) {
            if (!readInput()) inputEnded_ = true;
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            inputEnded_ = true;
        }
    }
}

std::string unusableTermReason(std::string_view term) {
    if (term == "dumb") return "this terminal (TERM=dumb) cannot place the cursor";
    return {};
}

std::unique_ptr<Terminal> openTerminal(std::string& whyNot) {
    if (!isatty(STDIN_FILENO)) {
        whyNot = "standard input is not a terminal";
        return nullptr;
    }
    if (!isatty(STDOUT_FILENO)) {
        whyNot = "standard output is not a terminal";
        return nullptr;
    }
    const TerminalEnvironment env = environmentVariables();
    whyNot = unusableTermReason(env.term);
    if (!whyNot.empty()) return nullptr;
    try {
        // The queries go out first, with the tty raw and guarded.
        auto terminal = std::make_unique<Terminal>(STDIN_FILENO, STDOUT_FILENO, env);
        terminal->learnTerminfoLocaleAndConsole();
        return terminal;
    } catch (const std::system_error& e) {
        whyNot = e.what();
        return nullptr;
    }
}

}  // namespace rt::term
