// A pseudo-terminal pair for driving the terminal layer in a test, and a
// child process to run it in when the test has to kill or stop it.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <termios.h>

namespace testing_support {

class Pty {
public:
    Pty(int rows, int columns);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int slave() const { return slave_; }
    void resize(int rows, int columns);
    // Types bytes at the terminal's keyboard.
    void type(const std::string& bytes);
    // Reads what the program wrote until `done` says it is all there (or
    // ten seconds pass, a hang guard); returns everything read so far.
    std::string readUntil(const std::function<bool(const std::string&)>& done);
    std::string readUntilContains(const std::string& needle) {
        return readUntil([&](const std::string& s) { return s.find(needle) != std::string::npos; });
    }
    // Reads whatever the program wrote so far, without waiting: a program
    // whose output nobody reads blocks once the pty's buffer is full.
    void drain();
    // Fills the pty's output to the last byte it holds, as a terminal that
    // stopped reading leaves it (while no one else is writing).
    void fillOutput();
    termios modes() const;
    // From now on the terminal answers each DA1 request it reads, as one
    // that announces itself as a VT220 with ANSI colour does.
    void answerDa1() { answersDa1_ = true; }

private:
    void absorb(const char* bytes, size_t n);

    int master_ = -1;
    int slave_ = -1;
    std::string output_;
    bool answersDa1_ = false;
    size_t da1Scanned_ = 0;  // requests before this are answered
};

bool sameModes(const termios& a, const termios& b);
bool isRaw(const termios& t);

// A forked child running `body`; the child reports through notify().
class Child {
public:
    explicit Child(const std::function<void(Child&)>& body);
    ~Child();
    // In the child: sends one byte to the parent.
    void notify(char c);
    // In the parent: waits for the next byte the child sent; 0 when it ended
    // or `ms` passed.
    char awaitNote(int ms = 10000);
    pid_t pid() const { return pid_; }
    // Waits for the child to end (or, with stopped, to stop) and returns
    // the wait status, -1 after ten seconds; drains the pty meanwhile.
    int wait(Pty& pty, bool stopped = false);
    // The same without reading the pty: for a terminal that stopped reading.
    int waitUnread();

private:
    int wait(Pty* pty, bool stopped);

    pid_t pid_ = -1;
    int pipe_[2] = {-1, -1};
    bool reaped_ = false;
};

}  // namespace testing_support
