#include "rt/internal/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "rt/cp437.h"
#include "rt/internal/host.h"
#include "rt/internal/runtime.h"

namespace rt {

namespace {

std::mutex liveMutex;
std::vector<const HeadlessSession*> liveSessions;

std::string seconds(std::chrono::milliseconds d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(d.count()) / 1000.0);
    return buf;
}

}  // namespace

class HeadlessSession::Device : public Display, public InputSource {
public:
    explicit Device(HeadlessSession& s) : s_(s) {}
    const Host* host = nullptr;  // the program's, on whose runtime the calls run

    void present(const TextScreen& frame, const CursorState& cursor) override {
        std::lock_guard<std::mutex> lock(s_.mutex_);
        s_.frame_ = frame;
        s_.cursor_ = cursor;
        ++s_.presents_;
    }
    int availableRows() const override { return s_.rows_; }
    int availableColumns() const override { return kScreenColumns; }

    std::optional<InputEvent> waitEvent() override {
        std::unique_lock<std::mutex> lock(s_.mutex_);
        for (;;) {
            if (!s_.tasks_.empty()) {
                auto task = std::move(s_.tasks_.front());
                s_.tasks_.pop_front();
                lock.unlock();
                task(*host->runtime);
                lock.lock();
                continue;
            }
            if (!s_.queue_.empty()) {
                InputEvent ev = s_.queue_.front();
                s_.queue_.pop_front();
                s_.idle_ = false;
                return ev;
            }
            if (s_.stop_) return std::nullopt;
            s_.idle_ = true;
            s_.cv_.notify_all();
            s_.cv_.wait(lock, [&] { return s_.stop_ || !s_.queue_.empty() || !s_.tasks_.empty(); });
        }
    }

private:
    HeadlessSession& s_;
};

HeadlessSession::HeadlessSession(std::function<void()> startStatement, int rows,
                                 std::chrono::milliseconds deadline)
    : frame_(kScreenColumns, rows), rows_(rows), deadline_(deadline) {
    thread_ = std::thread([this, start = std::move(startStatement)] {
        Device device(*this);
        Host host{device, device, rows_};
        device.host = &host;
        setHost(&host);
        int code = -1;
        std::string line;
        std::exception_ptr failure;
        try {
            start();
        } catch (const HostedExit& e) {
            code = e.exitCode;
            line = e.errorLine;
        } catch (...) {
            failure = std::current_exception();
        }
        setHost(nullptr);
        std::lock_guard<std::mutex> lock(mutex_);
        exitCode_ = code;
        errorLine_ = line;
        failure_ = failure;
        finished_ = true;
        cv_.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    try {
        waitIdle(lock);
    } catch (...) {
        lock.unlock();
        stopProgram();
        throw;
    }
    lock.unlock();
    std::lock_guard<std::mutex> live(liveMutex);
    liveSessions.push_back(this);
}

HeadlessSession::~HeadlessSession() {
    {
        std::lock_guard<std::mutex> live(liveMutex);
        liveSessions.erase(std::find(liveSessions.begin(), liveSessions.end(), this));
    }
    stopProgram();
}

void HeadlessSession::stopProgram() {
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
    // What a caller that gave up left behind refers to its stack.
    tasks_.clear();
    queue_.clear();
    cv_.notify_all();
    if (!cv_.wait_for(lock, deadline_, [&] { return finished_; })) {
        std::fprintf(stderr, "the program did not end within %s of being stopped; the last screen:\n%s",
                     seconds(deadline_).c_str(), dumpLocked().c_str());
        std::fflush(stderr);
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    }
    lock.unlock();
    thread_.join();
}

void HeadlessSession::forEachLive(const std::function<void(const HeadlessSession&)>& f) {
    std::lock_guard<std::mutex> live(liveMutex);
    for (const HeadlessSession* s : liveSessions) f(*s);
}

void HeadlessSession::waitIdle(std::unique_lock<std::mutex>& lock) {
    const bool answered =
        cv_.wait_for(lock, deadline_, [&] { return finished_ || (idle_ && queue_.empty() && tasks_.empty()); });
    if (!answered)
        throw std::runtime_error("the program did not wait for input within " + seconds(deadline_) +
                                 "; the last screen:\n" + dumpLocked());
    if (failure_) {
        auto f = failure_;
        failure_ = nullptr;
        std::rethrow_exception(f);
    }
}

bool HeadlessSession::finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

void HeadlessSession::send(const InputEvent& ev) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (finished_) return;
    queue_.push_back(ev);
    idle_ = false;
    cv_.notify_all();
    waitIdle(lock);
}

void HeadlessSession::call(const std::function<void(Runtime&)>& f) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (finished_) return;
    std::exception_ptr error;
    tasks_.push_back([&](Runtime& rt) {
        try {
            f(rt);
            rt.present();
        } catch (...) {
            error = std::current_exception();
        }
    });
    idle_ = false;
    cv_.notify_all();
    waitIdle(lock);
    if (error) std::rethrow_exception(error);
}

void HeadlessSession::key(int16_t code, int16_t shift, uint8_t ch) { send(KeyEvent{code, shift, ch}); }

// The key a terminal would report for the character, so that "%" is not
// mistaken for the Left key that shares its code.
void HeadlessSession::type(char c, int16_t shift) {
    KeyEvent k = keyForByte(static_cast<uint8_t>(c));
    k.shift = static_cast<int16_t>(k.shift | shift);
    send(k);
}

void HeadlessSession::alt(char letter) {
    int16_t code = static_cast<int16_t>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    send(KeyEvent{code, shiftAlt, 0});
}

void HeadlessSession::press(int row, int col, MouseButton b, int16_t shift) {
    send(MouseEvent{MouseAction::Press, b, row, col, shift});
}
void HeadlessSession::release(int row, int col, MouseButton b, int16_t shift) {
    send(MouseEvent{MouseAction::Release, b, row, col, shift});
}
void HeadlessSession::drag(int row, int col, MouseButton b, int16_t shift) {
    send(MouseEvent{MouseAction::Drag, b, row, col, shift});
}
void HeadlessSession::click(int row, int col) {
    press(row, col);
    release(row, col);
}
void HeadlessSession::wheel(bool up, int row, int col) {
    send(MouseEvent{up ? MouseAction::WheelUp : MouseAction::WheelDown, MouseButton::None, row, col, 0});
}

std::string HeadlessSession::rowText(int row) const {
    std::string s;
    for (int c = 0; c < frame_.width(); ++c) s += cp437::toUtf8(frame_.at(row, c).ch);
    return s;
}

std::string HeadlessSession::dump() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dumpLocked();
}

std::string HeadlessSession::dumpLocked() const {
    std::string out;
    char buf[16];
    for (int r = 0; r < frame_.height(); ++r) {
        std::snprintf(buf, sizeof buf, "%02d ", r);
        out += buf;
        out += rowText(r);
        out += "\n   ";
        for (int c = 0; c < frame_.width(); ++c) {
            std::snprintf(buf, sizeof buf, "%02X", frame_.at(r, c).attr.byte());
            out += buf;
        }
        out += "\n";
    }
    return out;
}

}  // namespace rt
