// A scripted terminal on the far side of a pty: it shows what the program
// writes in a VtModel and answers the start-up queries as the terminal it
// plays would (or late, or not at all).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "support/vt_model.h"

namespace testing_support {

struct TerminalScript {
    const char* name;
    enum class Repeat { None, Ascii, Any } repeat = Repeat::Any;
    bool positions = true;  // answers the position requests
    // The replies, after ESC and without the string terminator; empty for none.
    std::string version, secondary, colours, syncMode, directColour, primary;
    int delayMs = 0;  // how long the answers take; below 0, until releaseAnswers()
    bool utf8 = true;  // else it shows each byte as a Latin-1 character
    std::string metaMode{}, altMode{};  // the DECRQM replies for 1036 and 1039
};

class FakeTerminal {
public:
    // Starts answering at once unless `start` is false; then start() does.
    FakeTerminal(int rows, int columns, const TerminalScript& script, bool start = true);
    ~FakeTerminal();
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    void start();
    int slave() const { return slave_; }
    void type(const std::string& bytes);
    // Sends the answers held back so far.
    void releaseAnswers() { released_ = true; }
    // Waits (at most five seconds) until the screen passes `done`.
    bool waitUntil(const std::function<bool(const VtModel&)>& done);
    // Repeats sent after the queries (which hold two of their own).
    int repeatsAfterQueries() const { return repeats_; }
    // What the screen did not follow, after the queries.
    std::vector<std::string> unknownAfterQueries();
    // DA1 requests read so far, and whether an answer is still to be sent.
    int primaryRequests() const { return primaryRequests_; }
    bool owesAnswers() const { return owing_; }

private:
    void run();
    void take(std::string_view bytes);
    void sequence(const std::string& bytes);
    void answer(const std::string& reply);

    TerminalScript script_;
    int master_ = -1, slave_ = -1;
    std::mutex mutex_;
    VtModel vt_;
    std::string pending_;     // an escape sequence not yet complete
    std::string answers_;     // replies waiting for their delay
    bool queriesDone_ = false;
    size_t unknownInQueries_ = 0;
    std::atomic<int> repeats_{0};
    std::atomic<int> primaryRequests_{0};
    std::atomic<bool> owing_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> released_{false};
    std::thread thread_;
};

}  // namespace testing_support
