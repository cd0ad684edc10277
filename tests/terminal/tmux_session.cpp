#include "tmux_session.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

namespace {

struct RunResult {
    int status = -1;
    std::string out;
};

// Runs a program without a shell between, collecting its standard output.
RunResult run(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        unsetenv("TMUX");  // tests run inside tmux would otherwise nest
        // The server, and so every pane, starts in a UTF-8 locale whatever the
        // caller's; a test that means another sets it in its command.
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        setenv("LANG", "C.UTF-8", 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    RunResult r;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(pid, &r.status, 0);
    return r;
}

int counter = 0;

}  // namespace

std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

bool TmuxSession::available() {
    const RunResult r = run({"tmux", "-V"});
    return WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
}

TmuxSession::TmuxSession(const std::string& shellCommand, int columns, int rows) : rows_(rows), columns_(columns) {
    socket_ = "huebench-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-c", dir_.path(),
          "cd " + shellQuote(dir_.path()) + " && " + shellCommand});
    socketPath_ = format("#{socket_path}");
}

TmuxSession::~TmuxSession() {
    tmux({"kill-server"});
    std::error_code ec;
    if (!socketPath_.empty()) std::filesystem::remove(socketPath_, ec);
}

std::string TmuxSession::tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
    return run(args).out;
}

std::vector<std::string> TmuxSession::lines() const {
    std::vector<std::string> out;
    std::istringstream in(tmux({"capture-pane", "-p"}));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string TmuxSession::text() const {
    std::string all;
    for (const auto& l : lines()) all += l + "\n";
    return all;
}

VtModel TmuxSession::screen() const {
    const std::string captured = tmux({"capture-pane", "-p", "-e", "-N"});
    VtModel vt(rows_, columns_);
    // Each line starts in the first column of the next row.
    std::string bytes;
    int row = 0;
    std::istringstream in(captured);
    for (std::string line; std::getline(in, line) && row < rows_; ++row)
        bytes += "\x1b[" + std::to_string(row + 1) + "H" + line;
    vt.feed(bytes);
    return vt;
}

bool TmuxSession::waitFor(const std::function<bool(const std::string&)>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done(text())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool TmuxSession::waitForStill() const {
    std::string last = text();
    int same = 0;
    return waitFor([&](const std::string& t) {
        same = t == last ? same + 1 : 0;
        last = t;
        return same >= 3;
    });
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"send-keys", "-t", "0"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

void TmuxSession::sendLiteral(const std::string& bytes) const { tmux({"send-keys", "-t", "0", "-l", bytes}); }

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", "0", "-x", std::to_string(columns), "-y", std::to_string(rows)});
    rows_ = rows;
    columns_ = columns;
}

std::string TmuxSession::format(const std::string& fmt) const {
    std::string s = tmux({"display-message", "-p", "-t", "0", fmt});
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

int TmuxSession::childPid() const {
    const int parent = std::atoi(format("#{pane_pid}").c_str());
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    int found = -1;
    while (dirent* e = readdir(proc)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: the command may hold spaces, so start after ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) found = pid;
    }
    closedir(proc);
    return found;
}

}  // namespace testing_support
