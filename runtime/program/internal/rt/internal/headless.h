// The headless driver: runs a program's start statement on a thread of its
// own with an in-memory display and scripted input, and lets a test (or a
// screenshot tool) act as the user whenever the program waits for input.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "rt/internal/device.h"
#include "rt/input.h"
#include "rt/screen.h"

namespace rt {

class Runtime;

class HeadlessSession {
public:
    // How long the program may take to answer one input, or to end once
    // stopped, before the session gives up on it.
    static constexpr std::chrono::milliseconds kDefaultDeadline{10000};

    // Starts the program; returns once it waits for input (or has ended).
    // A program that does not wait for input within `deadline` makes this,
    // and every call below that waits, throw std::runtime_error with the
    // last screen in its message. One that does not end within `deadline`
    // of the session being destroyed ends the process, with the screen on
    // stderr: its thread still uses the session, and a hang is worse.
    explicit HeadlessSession(std::function<void()> startStatement, int rows = 25,
                             std::chrono::milliseconds deadline = kDefaultDeadline);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // Input. Each call returns when the program waits for input again or ends.
    void send(const InputEvent& ev);
    void key(int16_t code, int16_t shift = 0, uint8_t ch = 0);
    void type(char c, int16_t shift = 0);   // a typed character: letters, digits, space
    void alt(char letter);                  // Alt+letter
    void press(int row, int col, MouseButton b = MouseButton::Left, int16_t shift = 0);
    void release(int row, int col, MouseButton b = MouseButton::Left, int16_t shift = 0);
    void drag(int row, int col, MouseButton b = MouseButton::Left, int16_t shift = 0);
    void click(int row, int col);
    void wheel(bool up, int row, int col);

    // Runs code on the program's thread while it waits (to read or change
    // forms as the program would); exceptions come back to the caller.
    void call(const std::function<void(Runtime&)>& f);

    // What the user sees: the last frame presented.
    const TextScreen& screen() const { return frame_; }
    Cell cell(int row, int col) const { return frame_.at(row, col); }
    // The row as UTF-8 text.
    std::string rowText(int row) const;
    CursorState cursor() const { return cursor_; }
    int rows() const { return frame_.height(); }
    long presents() const { return presents_; }
    // The screen as text with a row of attributes under each row.
    std::string dump() const;

    bool finished() const;
    int exitCode() const { return exitCode_; }
    const std::string& errorLine() const { return errorLine_; }

    // Every session alive in this process, oldest first, so that a test
    // harness can show their screens when a check fails.
    static void forEachLive(const std::function<void(const HeadlessSession&)>& f);

private:
    class Device;
    void waitIdle(std::unique_lock<std::mutex>& lock);
    void stopProgram();
    std::string dumpLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<InputEvent> queue_;
    std::deque<std::function<void(Runtime&)>> tasks_;
    bool idle_ = false;
    bool stop_ = false;
    bool finished_ = false;
    int exitCode_ = -1;
    std::string errorLine_;
    std::exception_ptr failure_;
    TextScreen frame_;
    CursorState cursor_;
    long presents_ = 0;
    int rows_;
    std::chrono::milliseconds deadline_;
    std::thread thread_;
};

}  // namespace rt
