#include "pipe_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace bench {

PipeCapture::PipeCapture() {
    if (pipe2(fds_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    // A full 80x50 repaint is some 30 KB; room for many frames in flight.
    fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
    fcntl(fds_[0], F_SETFL, fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
}

PipeCapture::~PipeCapture() {
    close(fds_[0]);
    close(fds_[1]);
}

void PipeCapture::write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fds_[1], bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::system_error(errno, std::generic_category(), "write to the capture pipe");
        done += static_cast<size_t>(n);
    }
}

std::string PipeCapture::drain() {
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fds_[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EAGAIN: empty
    }
    return out;
}

}  // namespace bench
