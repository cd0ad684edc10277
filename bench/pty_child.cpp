#include "pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "rt/screen.h"

namespace bench {

PtyChild::PtyChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir,
                   int rows) {
    // Everything the child needs is made before the fork.
    std::vector<char*> args, vars;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) vars.push_back(const_cast<char*>(e.c_str()));
    vars.push_back(nullptr);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = rt::kScreenColumns;
    execTime_ = mmap(nullptr, sizeof(Clock::rep), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (execTime_ == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
    *static_cast<volatile Clock::rep*>(execTime_) = 0;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) {
        const int error = errno;
        munmap(execTime_, sizeof(Clock::rep));
        throw std::system_error(error, std::generic_category(), "forkpty");
    }
    if (pid_ == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        *static_cast<volatile Clock::rep*>(execTime_) = Clock::now().time_since_epoch().count();
        execve(args[0], args.data(), vars.data());
        _exit(127);
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    lastPiece_ = started_;
}

PtyChild::~PtyChild() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (execTime_) munmap(execTime_, sizeof(Clock::rep));
}

// The child writes it before anything reaches the pty, so by the first
// piece of output it is there.
Clock::time_point PtyChild::execed() const {
    const Clock::rep t = *static_cast<volatile Clock::rep*>(execTime_);
    if (t == 0) throw std::runtime_error("the program was never started");
    return Clock::time_point(Clock::duration(t));
}

void PtyChild::sendDueAnswers() {
    while (!held_.empty() && held_.front().first <= Clock::now()) {
        write(held_.front().second);
        answersSent_.push_back({Clock::now(), output_.size(), lastPiece_});
        held_.erase(held_.begin());
    }
}

bool PtyChild::readSome(Clock::time_point deadline) {
    pollfd p{master_, POLLIN, 0};
    int ready = 0;
    for (;;) {
        sendDueAnswers();
        // Wake for a held answer falling due as well as for output.
        const auto until = held_.empty() ? deadline : std::min(deadline, held_.front().first);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno == EINTR) return true;
        if (ready != 0 || held_.empty() || Clock::now() >= deadline) break;
    }
    if (ready <= 0) return false;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    lastPiece_ = Clock::now();
    if (n <= 0) return false;  // EIO: the child has closed the terminal
    output_.append(buf, static_cast<size_t>(n));
    pieces_.push_back({output_.size(), lastPiece_});
    if (answer_) {
        std::string answer = answer_(std::string_view(buf, static_cast<size_t>(n)));
        if (answer.empty()) return true;
        if (answerDelay_.count() == 0) answersSent_.push_back({write(answer), output_.size(), lastPiece_});
        else held_.emplace_back(lastPiece_ + answerDelay_, std::move(answer));
    }
    return true;
}

Clock::time_point PtyChild::readUntilQuiet(std::chrono::milliseconds quiet, Clock::time_point since) {
    Clock::time_point last = since;
    const size_t before = output_.size();
    while (readSome(Clock::now() + quiet)) last = lastPiece_;
    return output_.size() > before ? last : since;
}

Clock::time_point PtyChild::write(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::system_error(errno, std::generic_category(), "write to the pty");
        done += static_cast<size_t>(n);
    }
    return Clock::now();
}

std::chrono::nanoseconds PtyChild::cpuTime() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
    long long ns = 0;
    if (!(in >> ns)) throw std::runtime_error("cannot read the program's CPU time");
    return std::chrono::nanoseconds(ns);
}

PtyChild::Ending PtyChild::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    Ending end;
    rusage ru{};
    for (;;) {
        const pid_t done = wait4(pid_, &end.status, WNOHANG, &ru);
        if (done == pid_) break;
        if (done < 0) throw std::system_error(errno, std::generic_category(), "wait4");
        if (Clock::now() > deadline) throw std::runtime_error("the program did not end");
        // Keep draining, so that its last writes cannot block it.
        if (!readSome(std::min(deadline, Clock::now() + std::chrono::milliseconds(5))))
            usleep(1000);
    }
    pid_ = -1;
    end.peakRssKb = ru.ru_maxrss;
    return end;
}

}  // namespace bench
