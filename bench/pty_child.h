// A program run on a pseudo-terminal of a given size, watched from outside:
// its output read with the time each piece arrived, keys written to it,
// its CPU time and, at the end, its exit status and peak memory. A thread
// of its own reads and timestamps every piece before anything parses it, so
// that the time spent answering never delays when output is seen to come.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

class PtyChild {
public:
    // Starts `argv` on a new pty of rows x 80 in directory `dir`, with only
    // the environment given.
    PtyChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir,
             int rows);
    ~PtyChild();
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    Clock::time_point started() const { return started_; }
    // When the child called execve: the fork itself is not the program's.
    Clock::time_point execed() const;
    pid_t pid() const { return pid_; }

    // A terminal answers what the program asks: `answer` sees every piece
    // of output as it arrives and returns the bytes to send back at once.
    void answerWith(std::function<std::string(std::string_view)> answer) { answer_ = std::move(answer); }
    // Holds each answer back for `delay` after the output that asked for it,
    // as a terminal at the end of a slow link would.
    void answerAfter(std::chrono::milliseconds delay) { answerDelay_ = delay; }
    // Every answer as it went out (held or not): when, and how much output
    // had come by then and when its last piece had come.
    struct SentAnswer {
        Clock::time_point sent;
        size_t outputBefore;
        Clock::time_point lastPieceBefore;
    };
    const std::vector<SentAnswer>& answersSent() const { return answersSent_; }

    // Each piece of output as it was read: where it ends in output() and when.
    struct Piece {
        size_t end;
        Clock::time_point at;
    };
    const std::vector<Piece>& pieces() const { return pieces_; }

    // Reads until nothing more comes for `quiet`; returns when the last piece
    // came (or `since` when nothing came).
    Clock::time_point readUntilQuiet(std::chrono::milliseconds quiet, Clock::time_point since);
    // Everything read so far.
    const std::string& output() const { return output_; }

    // Writes the bytes; returns when the write finished.
    Clock::time_point write(std::string_view bytes);

    // The time the program has spent on a CPU so far.
    std::chrono::nanoseconds cpuTime() const;
    // The program's peak resident memory so far (VmHWM). Not wait4's
    // ru_maxrss: that keeps the forked copy of this process from before the
    // execve, which is larger than the program.
    long peakRssKb() const;

    struct Ending {
        int status = -1;  // from waitpid
    };
    // Waits for the program to end (reading what it still writes).
    Ending wait(std::chrono::milliseconds timeout);

private:
    // Takes the next piece the reader has read, by the deadline; false when
    // none came in time or the terminal was closed.
    bool readSome(Clock::time_point deadline);
    void readAll();  // the reader thread
    void sendDueAnswers();

    pid_t pid_ = -1;
    int master_ = -1;
    Clock::time_point started_;
    std::string output_;
    Clock::time_point lastPiece_;
    std::function<std::string(std::string_view)> answer_;
    std::chrono::milliseconds answerDelay_{0};
    std::vector<std::pair<Clock::time_point, std::string>> held_;  // due, bytes; in order
    std::vector<SentAnswer> answersSent_;
    std::vector<Piece> pieces_;
    void* execTime_ = nullptr;  // shared with the child: its clock just before execve

    struct Read {
        std::string bytes;
        Clock::time_point at;
    };
    std::mutex readMutex_;
    std::condition_variable readReady_;
    std::deque<Read> read_;  // read, not yet taken
    bool closed_ = false;    // the reader met the end
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

}  // namespace bench
