// Window management shared by the window menu, the move and size tracking
// and the minimized icons. Private to the runtime.
#pragma once

#include <chrono>
#include <memory>

#include "rt/internal/runtime.h"

namespace rt::wm {

// The commands of the window menu, in menu order.
enum class WindowCommand { Restore, Move, Size, Minimize, Maximize, Close };

// What the user drags or steers: the place or the size, by keys or mouse.
enum class Tracking { MoveByKeys, SizeByKeys, MoveByMouse, SizeByMouse };

// Key codes the window commands listen for beyond rt/input.h.
constexpr int16_t kKeyAlt = 18;           // Alt pressed on its own
constexpr int16_t kKeyMinus = 189;        // "-" on the main keyboard
constexpr int16_t kKeyPadMinus = 109;     // "-" on the keypad

// Smallest size a form can be sized to: room for the frame and its buttons.
constexpr int kMinHeight = 3;
constexpr int kMinWidth = 10;

bool isCloseCommand(const KeyEvent& k);
// The rectangle moved on the screen so that it lies wholly on it.
Rect keepOnScreen(Rect r, int rows, int columns);

class WindowManager {
public:
    explicit WindowManager(Runtime& rt) : rt_(rt) {}
    Runtime& runtime() { return rt_; }

    bool available(Form& f, WindowCommand c);
    void run(Form& f, WindowCommand c);

    void minimize(Form& f);
    void restore(Form& f);
    void maximize(Form& f);
    bool maximized(Form& f);

    void openMenu(Form& f);
    void track(Form& f, Tracking how, int row = 0, int col = 0);

    // Where a minimized form's icon stands; slots stay put while icons
    // come and go, so clicking one never shuffles the others. An icon the
    // user moved stands where it was put until the form is restored. A
    // form takes the first free slot as it is minimized.
    Rect iconRect(const Form& f) const;
    void moveIcon(Form& f, Rect r);

    // The keys and presses that reach a form go here first; true when consumed.
    bool key(Form& f, const KeyEvent& k);
    bool mouse(Form& f, const MouseEvent& m);

private:
    bool loaded(const Form* f) const;
    bool iconMouse(Form& f, const MouseEvent& m);
    int freeIconSlot() const;

    Runtime& rt_;
    const Form* lastIconPress_ = nullptr;
    std::chrono::steady_clock::time_point lastIconPressTime_;
};

std::unique_ptr<Popup> makeWindowMenu(WindowManager& wm, Form& f);
// The window menu's height and width (top and left 0), wherever it opens.
Rect windowMenuSize();
std::unique_ptr<Popup> makeTracker(WindowManager& wm, Form& f, Tracking how, int row, int col);
void drawIcon(Painter& p, const Form& f, bool active, const AppearanceTable& a, const Rect& r);

}  // namespace rt::wm
