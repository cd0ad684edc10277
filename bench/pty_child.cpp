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
    reader_ = std::thread([this] { readAll(); });
}

void PtyChild::readAll() {
    std::string buf(65536, '\0');
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        const int ready = poll(&p, 1, 20);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        const ssize_t n = ready > 0 ? read(master_, buf.data(), buf.size()) : -1;
        const Clock::time_point at = Clock::now();
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        const std::lock_guard lock(readMutex_);
        if (n <= 0) {  // EIO: the child has closed the terminal
            closed_ = true;
            readReady_.notify_all();
            return;
        }
        read_.push_back({buf.substr(0, static_cast<size_t>(n)), at});
        readReady_.notify_all();
    }
}

PtyChild::~PtyChild() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    if (reader_.joinable()) reader_.join();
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
    Read piece;
    for (;;) {
        sendDueAnswers();
        // Wake for a held answer falling due as well as for output.
        const auto until = held_.empty() ? deadline : std::min(deadline, held_.front().first);
        std::unique_lock lock(readMutex_);
        readReady_.wait_until(lock, until, [&] { return !read_.empty() || closed_; });
        if (!read_.empty()) {
            piece = std::move(read_.front());
            read_.pop_front();
            break;
        }
        if (closed_ || Clock::now() >= deadline) return false;
    }
    lastPiece_ = piece.at;
    output_ += piece.bytes;
    pieces_.push_back({output_.size(), lastPiece_});
    if (answer_) {
        std::string answer = answer_(piece.bytes);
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

long PtyChild::peakRssKb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    throw std::runtime_error("cannot read the program's peak memory");
}

PtyChild::Ending PtyChild::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    Ending end;
    for (;;) {
        const pid_t done = waitpid(pid_, &end.status, WNOHANG);
        if (done == pid_) break;
        if (done < 0) throw std::system_error(errno, std::generic_category(), "waitpid");
        if (Clock::now() > deadline) throw std::runtime_error("the program did not end");
        // Keep draining, so that its last writes cannot block it.
        if (!readSome(std::min(deadline, Clock::now() + std::chrono::milliseconds(5))))
            usleep(1000);
    }
    pid_ = -1;
    return end;
}

}  // namespace bench
