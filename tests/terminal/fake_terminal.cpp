#include "fake_terminal.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

#include "rt/internal/terminal_sequences.h"

namespace testing_support {

namespace {

namespace seq = rt::term::seq;

// The DECRQM query for a private mode.
std::string modeQuery(int mode) {
    return std::string(seq::kDecrqmPrivate) + std::to_string(mode) + std::string(seq::kDecrqmFinal);
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

FakeTerminal::FakeTerminal(int rows, int columns, const TerminalScript& script, bool startNow)
    : script_(script), vt_(rows, columns) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("cannot open the pseudo-terminal's slave");
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &ws);
    vt_.repeatAnyCharacter(script.repeat == TerminalScript::Repeat::Any);
    vt_.decodeUtf8(script.utf8);
    if (startNow) start();
}

void FakeTerminal::start() { thread_ = std::thread([this] { run(); }); }

FakeTerminal::~FakeTerminal() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(slave_);
    close(master_);
}

void FakeTerminal::type(const std::string& bytes) { writeAll(master_, bytes); }

bool FakeTerminal::waitUntil(const std::function<bool(const VtModel&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (done(vt_)) return true;
        }
        usleep(2000);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::vector<std::string> FakeTerminal::unknownAfterQueries() {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto& all = vt_.unknown();
    return {all.begin() + static_cast<long>(std::min(unknownInQueries_, all.size())), all.end()};
}

void FakeTerminal::run() {
    auto answerAt = std::chrono::steady_clock::time_point::max();
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 2) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                const bool had = !answers_.empty();
                take(std::string_view(buf, static_cast<size_t>(n)));
                if (!had && !answers_.empty())
                    answerAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(script_.delayMs, 0));
            }
        }
        const bool held = script_.delayMs < 0 && !released_;
        if (!held && std::chrono::steady_clock::now() >= answerAt) {
            std::string replies;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                replies.swap(answers_);
            }
            writeAll(master_, replies);
            answerAt = std::chrono::steady_clock::time_point::max();
            std::lock_guard<std::mutex> lock(mutex_);
            if (answers_.empty()) owing_ = false;
        }
    }
}

// Plain text goes straight to the screen; escape sequences are gathered
// whole first, so that the queries can be answered and kept off the screen.
void FakeTerminal::take(std::string_view bytes) {
    for (char c : bytes) {
        if (pending_.empty() && c != '\x1b') {
            vt_.feed(std::string_view(&c, 1));
            continue;
        }
        pending_ += c;
        if (pending_.size() < 2) continue;
        const char kind = pending_[1];
        bool complete = false;
        if (kind == '[') complete = pending_.size() > 2 && c >= 0x40 && c <= 0x7e;
        else if (kind == 'P') complete = endsWith(pending_, "\x1b\\");
        else if (kind == '(') complete = pending_.size() == 3;
        else complete = true;
        if (!complete) continue;
        std::string seq;
        seq.swap(pending_);
        sequence(seq);
    }
}

void FakeTerminal::answer(const std::string& reply) {
    if (reply.empty()) return;
    owing_ = true;
    answers_ += "\x1b" + reply;
    if (reply[0] == 'P') answers_ += "\x1b\\";
}

void FakeTerminal::sequence(const std::string& bytes) {
    if (bytes == seq::kCursorPositionRequest.bytes) {
        if (script_.positions)
            answer("[" + std::to_string(vt_.cursorRow() + 1) + ";" + std::to_string(vt_.cursorCol() + 1) + "R");
    } else if (bytes == seq::kXtversion.bytes) {
        answer(script_.version);
    } else if (bytes == seq::kDa2.bytes) {
        answer(script_.secondary);
    } else if (bytes.starts_with(seq::kXtgettcap.bytes)) {
        answer(script_.colours);
    } else if (bytes == modeQuery(seq::kSyncOutputMode)) {
        answer(script_.syncMode);
    } else if (bytes == modeQuery(seq::kMetaSendsEscapeMode)) {
        answer(script_.metaMode);
    } else if (bytes == modeQuery(seq::kAltSendsEscapeMode)) {
        answer(script_.altMode);
    } else if (bytes == seq::kDecrqssSgr.bytes) {
        answer(script_.directColour);
    } else if (bytes == seq::kDa1.bytes) {
        ++primaryRequests_;
        answer(script_.primary);
        queriesDone_ = true;
        unknownInQueries_ = vt_.unknown().size();
    } else if (bytes.size() > 2 && bytes[1] == '[' && bytes.back() == 'b') {
        if (queriesDone_) ++repeats_;
        if (script_.repeat != TerminalScript::Repeat::None) vt_.feed(bytes);
    } else {
        vt_.feed(bytes);
    }
}

}  // namespace testing_support
