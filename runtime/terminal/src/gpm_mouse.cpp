#include "rt/internal/gpm_mouse.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "rt/internal/linux_console.h"

#if HUEBENCH_HAVE_GPM
#include <dlfcn.h>
#include <gpm.h>
#endif

namespace rt::term {

namespace {

MouseEvent at(const GpmReport& r, MouseAction action, MouseButton button) {
    MouseEvent m;
    m.action = action;
    m.button = button;
    m.row = r.y - 1;
    m.col = r.x - 1;
    m.shift = shiftOfConsoleState(r.modifiers);
    return m;
}

struct ButtonBit {
    int bit;
    MouseButton button;
};
constexpr ButtonBit kButtons[] = {
    {GpmReport::kLeft, MouseButton::Left},
    {GpmReport::kMiddle, MouseButton::Middle},
    {GpmReport::kRight, MouseButton::Right},
};

}  // namespace

void GpmTranslator::translate(const GpmReport& r, std::vector<MouseEvent>& out) {
    if (r.type & GpmReport::kDown) {
        for (const ButtonBit& b : kButtons)
            if ((r.buttons & b.bit) && !(held_ & b.bit)) out.push_back(at(r, MouseAction::Press, b.button));
        held_ = r.buttons & (GpmReport::kLeft | GpmReport::kMiddle | GpmReport::kRight);
        return;
    }
    if (r.type & GpmReport::kUp) {
        for (const ButtonBit& b : kButtons)
            if ((r.buttons & b.bit) && (held_ & b.bit)) out.push_back(at(r, MouseAction::Release, b.button));
        held_ &= ~r.buttons;
        return;
    }
    if (r.wheel != 0) {
        out.push_back(at(r, r.wheel > 0 ? MouseAction::WheelUp : MouseAction::WheelDown, MouseButton::None));
        return;
    }
    // xterm names the first button held in a drag.
    if (r.type & GpmReport::kDrag)
        for (const ButtonBit& b : kButtons)
            if (held_ & b.bit) {
                out.push_back(at(r, MouseAction::Drag, b.button));
                return;
            }
}

#if HUEBENCH_HAVE_GPM

static_assert(GpmReport::kMove == GPM_MOVE && GpmReport::kDrag == GPM_DRAG && GpmReport::kDown == GPM_DOWN &&
              GpmReport::kUp == GPM_UP);
static_assert(GpmReport::kLeft == GPM_B_LEFT && GpmReport::kMiddle == GPM_B_MIDDLE &&
              GpmReport::kRight == GPM_B_RIGHT);

namespace {

// The library, loaded at the first connection: the program starts and
// runs where gpm is not installed.
struct GpmLibrary {
    int (*open)(Gpm_Connect*, int) = nullptr;
    int (*close)() = nullptr;
    int (*getEvent)(Gpm_Event*) = nullptr;

    static const GpmLibrary* get() {
        static const GpmLibrary lib = [] {
            GpmLibrary l;
            void* h = dlopen("libgpm.so.2", RTLD_NOW | RTLD_LOCAL);
            if (!h) return l;
            l.open = reinterpret_cast<int (*)(Gpm_Connect*, int)>(dlsym(h, "Gpm_Open"));
            l.close = reinterpret_cast<int (*)()>(dlsym(h, "Gpm_Close"));
            l.getEvent = reinterpret_cast<int (*)(Gpm_Event*)>(dlsym(h, "Gpm_GetEvent"));
            if (!l.open || !l.close || !l.getEvent) l = GpmLibrary{};
            return l;
        }();
        return lib.open ? &lib : nullptr;
    }
};

// Whether a daemon serves: its socket is there and the process its pid
// file names lives. The library would otherwise tell the screen why it
// could not connect.
bool daemonRuns() {
    struct stat st {};
    if (stat(GPM_NODE_CTL, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    const long pid = std::strtol(firstLine(GPM_NODE_PID).c_str(), nullptr, 10);
    if (pid <= 0) return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Standard error to /dev/null while the library runs: it reports on the
// terminal itself where standard error is one. Both descriptors are kept
// from the connection to its end, so that each event costs two dup2 calls.
// The library's connection is the process's, and so are these.
struct StderrSwap {
    int saved = -1;
    int null = -1;

    void open() {
        saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    void close() {
        for (int* fd : {&saved, &null})
            if (*fd >= 0) ::close(std::exchange(*fd, -1));
    }
};
StderrSwap g_stderr;

class QuietStderr {
public:
    QuietStderr() {
        if (g_stderr.null >= 0) dup2(g_stderr.null, STDERR_FILENO);
    }
    // Where there was no standard error, /dev/null stays in its place.
    ~QuietStderr() {
        if (g_stderr.saved >= 0) dup2(g_stderr.saved, STDERR_FILENO);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};

// The library hooks SIGWINCH and SIGTSTP as it connects; the terminal's
// own handlers are put back at once (its closing puts back these too).
constexpr int kHookedSignals[] = {SIGWINCH, SIGTSTP};

}  // namespace

bool GpmMouse::open() {
    close();
    const char* termVar = std::getenv("TERM");
    if (termVar && std::string_view(termVar).starts_with("xterm")) return false;  // it would send xterm's modes
    if (!isatty(STDIN_FILENO) || !daemonRuns()) return false;
    const GpmLibrary* lib = GpmLibrary::get();
    if (!lib) return false;
    struct sigaction saved[std::size(kHookedSignals)] = {};
    for (size_t i = 0; i < std::size(kHookedSignals); ++i) sigaction(kHookedSignals[i], nullptr, &saved[i]);
    // Every event comes here; moves also go on to gpm, which draws the pointer.
    Gpm_Connect conn{};
    conn.eventMask = static_cast<unsigned short>(~0);
    conn.defaultMask = GPM_MOVE | GPM_HARD;
    conn.minMod = 0;
    conn.maxMod = static_cast<unsigned short>(~0);
    g_stderr.open();
    int fd;
    {
        QuietStderr quiet;
        fd = lib->open(&conn, 0);
    }
    for (size_t i = 0; i < std::size(kHookedSignals); ++i) sigaction(kHookedSignals[i], &saved[i], nullptr);
    if (fd < 0) {
        {
            QuietStderr quiet;
            lib->close();  // else the library refuses every later try
        }
        g_stderr.close();
        return false;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fd_ = fd;
    translator_.reset();
    return true;
}

void GpmMouse::close() {
    if (fd_ < 0) return;
    fd_ = -1;
    {
        QuietStderr quiet;
        if (const GpmLibrary* lib = GpmLibrary::get()) lib->close();
    }
    g_stderr.close();
}

void GpmMouse::read(std::vector<MouseEvent>& out) {
    const GpmLibrary* lib = GpmLibrary::get();
    if (fd_ < 0 || !lib) return;
    Gpm_Event ev{};
    int got;
    {
        QuietStderr quiet;
        got = lib->getEvent(&ev);
    }
    if (got == 0) {  // the daemon closed the connection, and the library with it
        fd_ = -1;
        g_stderr.close();
        return;
    }
    if (got < 0) return;
    translator_.translate({.type = static_cast<int>(ev.type),
                           .buttons = ev.buttons,
                           .x = ev.x,
                           .y = ev.y,
                           .wheel = ev.wdy,
                           .modifiers = ev.modifiers},
                          out);
}

#else  // built without gpm's header: keyboard only on the console

bool GpmMouse::open() { return false; }
void GpmMouse::close() {}
void GpmMouse::read(std::vector<MouseEvent>&) {}

#endif

}  // namespace rt::term
