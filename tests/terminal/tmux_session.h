// A private tmux server running one command in a detached window, for
// end-to-end tests of the real binary: keys in, screen (with colours) out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/vt_model.h"
#include "tools/scratch_directory.h"

namespace testing_support {

class TmuxSession {
public:
    static bool available();

    // Starts `shellCommand` in a window of columns x rows, in a fresh
    // temporary directory that the session uses as its current directory.
    // The pane's locale is LANG=C.UTF-8, whatever the caller's; a command
    // that means another sets LANG itself.
    TmuxSession(const std::string& shellCommand, int columns = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    const std::string& directory() const { return dir_.path(); }

    // The window's text, one line per row.
    std::vector<std::string> lines() const;
    std::string text() const;
    // The window decoded into cells and colours.
    VtModel screen() const;
    // Waits (ten seconds at most, a hang guard) until the text satisfies `done`.
    bool waitFor(const std::function<bool(const std::string&)>& done) const;
    bool waitForText(const std::string& needle) const {
        return waitFor([&](const std::string& t) { return t.find(needle) != std::string::npos; });
    }

    // Waits until the text stops changing: a large frame may still be on
    // its way when its first rows show.
    bool waitForStill() const;

    void sendKeys(const std::vector<std::string>& keys) const;  // tmux key names
    void sendLiteral(const std::string& bytes) const;            // bytes as typed
    void resize(int columns, int rows);
    // A tmux format of the pane, such as "#{alternate_on}".
    std::string format(const std::string& fmt) const;
    // The process id of the pane's first child (the program under its shell).
    int childPid() const;

private:
    std::string tmux(std::vector<std::string> args) const;

    std::string socket_;
    std::string socketPath_;  // tmux leaves the file behind when its server ends
    tools::ScratchDirectory dir_{"huebench-e2e"};
    int rows_, columns_;
};

// Quotes a word for sh.
std::string shellQuote(const std::string& s);

}  // namespace testing_support
