#include "sides.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "ncurses_peer.h"

namespace bench {

namespace {

void writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::system_error(errno, std::generic_category(), "write");
        done += static_cast<size_t>(n);
    }
}

class OurSide : public Side {
public:
    // The pipe stands for a terminal of exactly the frame's size, as the
    // terminal layer tells the presenter.
    OurSide(int rows, const TerminalSetup& setup, int outFd) : presenter_(setup.ours), fd_(outFd) {
        presenter_.setTerminalSize(rows, rt::kScreenColumns);
    }

    void prepare(const rt::TextScreen* shown, const rt::TextScreen& next, const rt::CursorState& cursor) override {
        shown_ = shown;
        next_ = &next;
        cursor_ = cursor;
    }
    // As the terminal does it: encode, then one write.
    void update() override { writeAll(fd_, presenter_.encode(shown_, *next_, cursor_)); }

private:
    rt::term::Presenter presenter_;
    int fd_;
    const rt::TextScreen* shown_ = nullptr;
    const rt::TextScreen* next_ = nullptr;
    rt::CursorState cursor_;
};

class NcursesSide : public Side {
public:
    NcursesSide(int rows, const TerminalSetup& setup, int outFd)
        : peer_(rows, setup.term, setup.ncursesColours, outFd) {}

    void prepare(const rt::TextScreen* shown, const rt::TextScreen& next, const rt::CursorState& cursor) override {
        peer_.draw(shown, next, cursor);
    }
    void update() override { peer_.refresh(); }

private:
    NcursesPeer peer_;
};

}  // namespace

std::unique_ptr<Side> makeOurSide(int rows, const TerminalSetup& setup, int outFd) {
    return std::make_unique<OurSide>(rows, setup, outFd);
}

std::unique_ptr<Side> makeNcursesSide(int rows, const TerminalSetup& setup, int outFd) {
    return std::make_unique<NcursesSide>(rows, setup, outFd);
}

}  // namespace bench
