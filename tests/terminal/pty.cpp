#include "pty.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rt/internal/terminal_sequences.h"

namespace testing_support {

Pty::Pty(int rows, int columns) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("cannot open the pseudo-terminal's slave");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    resize(rows, columns);
}

Pty::~Pty() {
    close(slave_);
    close(master_);
}

void Pty::resize(int rows, int columns) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &ws);
}

void Pty::type(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) throw std::runtime_error("cannot type at the pseudo-terminal");
        if (n > 0) done += static_cast<size_t>(n);
    }
}

std::string Pty::readUntil(const std::function<bool(const std::string&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done(output_) && std::chrono::steady_clock::now() < deadline) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) absorb(buf, static_cast<size_t>(n));
        else if (n < 0 && errno != EINTR && errno != EAGAIN) break;
    }
    return output_;
}

void Pty::drain() {
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        char buf[4096];
        if (poll(&p, 1, 0) <= 0) return;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return;
        absorb(buf, static_cast<size_t>(n));
    }
}

void Pty::absorb(const char* bytes, size_t n) {
    output_.append(bytes, n);
    if (!answersDa1_) return;
    constexpr std::string_view kRequest = rt::term::seq::kDa1;
    for (size_t at; (at = output_.find(kRequest, da1Scanned_)) != std::string::npos;) {
        type("\x1b[?62;22c");
        da1Scanned_ = at + kRequest.size();
    }
    // A request may be cut in two by the read.
    da1Scanned_ = std::max(da1Scanned_, output_.size() - std::min(output_.size(), kRequest.size() - 1));
}

void Pty::fillOutput() {
    // An open of our own, so that no one else's writes turn non-blocking.
    const int fd = open(("/proc/self/fd/" + std::to_string(slave_)).c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw std::runtime_error("cannot open the pseudo-terminal's slave again");
    // The kernel moves some of it on to the reading side a moment later,
    // which makes room again: full once a pause makes none.
    const std::string block(4096, 'z');
    for (bool wrote = true; wrote; usleep(50000)) {
        wrote = false;
        for (size_t chunk = block.size(); chunk > 0;) {
            if (write(fd, block.data(), chunk) > 0) wrote = true;
            else chunk /= 2;
        }
    }
    close(fd);
}

termios Pty::modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

bool sameModes(const termios& a, const termios& b) {
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag)
        return false;
    for (int i = 0; i < NCCS; ++i)
        if (a.c_cc[i] != b.c_cc[i]) return false;
    return true;
}

bool isRaw(const termios& t) { return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_oflag & OPOST) == 0; }

Child::Child(const std::function<void(Child&)>& body) {
    if (pipe(pipe_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        close(pipe_[0]);
        body(*this);
        _exit(0);
    }
    close(pipe_[1]);
    pipe_[1] = -1;
}

Child::~Child() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (pipe_[0] >= 0) close(pipe_[0]);
}

void Child::notify(char c) { (void)!write(pipe_[1], &c, 1); }

char Child::awaitNote(int ms) {
    pollfd p{pipe_[0], POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return 0;
    char c = 0;
    return read(pipe_[0], &c, 1) == 1 ? c : 0;
}

int Child::wait(Pty& pty, bool stopped) { return wait(&pty, stopped); }

int Child::waitUnread() { return wait(nullptr, false); }

int Child::wait(Pty* pty, bool stopped) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pty) pty->drain();
        const pid_t r = waitpid(pid_, &status, (stopped ? WUNTRACED : 0) | WNOHANG);
        if (r == pid_) {
            if (!WIFSTOPPED(status)) reaped_ = true;
            return status;
        }
        usleep(10000);
    }
    return -1;
}

}  // namespace testing_support
