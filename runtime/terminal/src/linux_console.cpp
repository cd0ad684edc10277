/*
 * Tells whether a descriptor is a Linux virtual console and what kind of driver draws it, and adds
 * to key events the shift keys held. The driver is looked up in sysfs only once the keyboard ioctl
 * has answered. For keys, consoleShiftState() gets the kernel's bits, shiftOfConsoleState() turns
 * them into key event flags, and withConsoleShift() merges such flags into a key.
 */
#include "rt/internal/linux_console.h"

#include <dirent.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rt::term {

// Takes a single read, so a line is cut at 256 bytes; a file that cannot be opened or read gives
// an empty string.
std::string firstLine(const std::string& path) {
    std::string line;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return line;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    if (n > 0) line.assign(buf, static_cast<size_t>(n));
    return line.substr(0, line.find('\n'));
}

namespace {

// The keys the console's keymap sends alike with and without a shift key:
// Tab takes Shift (Shift+Tab is xterm's back tab), the cursor and editing
// keys and F1-F12 take all three.
bool takesEveryShift(int16_t code) {
    return (code >= keyPageUp && code <= keyDown) || code == keyInsert || code == keyDelete ||
           (code >= keyF1 && code < keyF1 + 12);
}

}  // namespace

const char* consoleKindName(ConsoleKind k) {
    switch (k) {
    case ConsoleKind::VgaText: return "vga-text";
    case ConsoleKind::Framebuffer: return "framebuffer";
    case ConsoleKind::Other: return "other";
    case ConsoleKind::None: break;
    }
    return "none";
}

bool isVirtualConsole(int fd) {
    char type = 0;
    return ioctl(fd, KDGKBTYPE, &type) == 0;
}

ConsoleKind consoleDriver(const std::string& sysRoot) {
    const std::string dir = sysRoot + "/class/vtconsole";
    DIR* d = opendir(dir.c_str());
    // Without the directory the driver is unknown, which is not None: that means no console.
    if (!d) return ConsoleKind::Other;
    ConsoleKind kind = ConsoleKind::Other;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind("vtcon", 0) != 0) continue;
        if (firstLine(dir + "/" + name + "/bind") != "1") continue;
        // "(M) frame buffer device", "(S) VGA+"; the dummy draws nothing.
        const std::string driver = firstLine(dir + "/" + name + "/name");
        // Several drivers can be bound and readdir promises no order, so a framebuffer wins
        // whether it comes before or after VGA.
        if (driver.find("frame buffer") != std::string::npos) kind = ConsoleKind::Framebuffer;
        else if (driver.find("VGA") != std::string::npos && kind != ConsoleKind::Framebuffer) kind = ConsoleKind::VgaText;
    }
    closedir(d);
    return kind;
}

ConsoleKind linuxConsoleOf(int fd) { return isVirtualConsole(fd) ? consoleDriver() : ConsoleKind::None; }

std::optional<int> consoleShiftState(int fd) {
    // One byte serves both ways: the request going in, the state coming out.
    char arg = TIOCL_GETSHIFTSTATE;
    if (ioctl(fd, TIOCLINUX, &arg) != 0) return std::nullopt;
    return static_cast<unsigned char>(arg);
}

// State 5, bits 0 and 2, gives Shift and Ctrl; other bits, such as AltGr's, are dropped.
int16_t shiftOfConsoleState(int state) {
    int16_t s = 0;
    if (state & (1 << KG_SHIFT)) s |= shiftShift;
    if (state & (1 << KG_CTRL)) s |= shiftCtrl;
    if (state & (1 << KG_ALT)) s |= shiftAlt;
    return s;
}

bool takesConsoleShift(const KeyEvent& key) {
    return key.ch == 0 && ((key.code == keyTab && key.shift == 0) || takesEveryShift(key.code));
}

KeyEvent withConsoleShift(const KeyEvent& key, int16_t held) {
    KeyEvent k = key;
    if (!takesConsoleShift(k)) return k;
    // With Ctrl+Shift held, Tab gets Shift alone; the other keys add both to the flags they came
    // with.
    k.shift = static_cast<int16_t>(k.code == keyTab ? held & shiftShift : k.shift | held);
    return k;
}

}  // namespace rt::term
