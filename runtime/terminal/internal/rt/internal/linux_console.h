// The Linux console behind a tty, told by the console itself: its keyboard
// ioctls answer only on a virtual console, and sysfs names the driver that
// draws it. Also the shift state its keymap drops, read at the keys that
// take it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "rt/input.h"

namespace rt::term {

enum class ConsoleKind : uint8_t {
    None,         // no virtual console (a pty, a serial line)
    VgaText,      // the VGA text console: the blink bit blinks
    Framebuffer,  // the framebuffer console: the blink bit is a steady bright background
    Other,        // a console whose driver is neither: drawn as on VGA
};
const char* consoleKindName(ConsoleKind k);

// Whether `fd` is a virtual console (KDGKBTYPE answers).
bool isVirtualConsole(int fd);
// The first line of a small file (of /sys or /run), "" where it cannot be
// read; read without iostreams, which would bring their locales into the
// program.
std::string firstLine(const std::string& path);
// What draws the consoles, from the bound drivers under `sysRoot`'s
// class/vtconsole ("/sys" but in tests).
ConsoleKind consoleDriver(const std::string& sysRoot = "/sys");
// Both: None where `fd` is no virtual console.
ConsoleKind linuxConsoleOf(int fd);

// The console's shift state (TIOCLINUX subcode 6: KG_SHIFT, KG_CTRL, KG_ALT
// and their left and right halves), none where the ioctl fails.
std::optional<int> consoleShiftState(int fd);
// That state as ShiftBits (AltGr, the locks and the halves aside).
int16_t shiftOfConsoleState(int state);
// `key` as the console sent it, with the shift keys held at its read: the
// console's keymap sends Tab for Shift+Tab, F4 for Ctrl+F4 and Down for
// Alt+Down, so those keys take them as xterm would report them. Every
// other key is returned as it came.
KeyEvent withConsoleShift(const KeyEvent& key, int16_t held);
// Whether withConsoleShift can change `key`: the shift state is worth
// asking the console for.
bool takesConsoleShift(const KeyEvent& key);

}  // namespace rt::term
