// The two sides of the platform: a display that shows a finished frame and
// an input source that yields events. The terminal and the headless driver
// each implement both; the forms code cannot tell them apart.
#pragma once

#include <optional>

#include "rt/input.h"
#include "rt/painter.h"
#include "rt/screen.h"

namespace rt {

struct CursorState {
    bool visible = false;
    int row = 0;
    int col = 0;
    friend bool operator==(const CursorState&, const CursorState&) = default;
};

// What a display that shows only part of the frame (a terminal smaller than
// the text screen) keeps in view, most important first: the popup, the
// focused control, then the cursor, then as much of the window as fits
// around them, or the icon. `least` is the size below which the view would
// not do and a notice stands instead (the largest popup or message box the
// active window may show); where it is empty, the window or the icon, or
// else the whole frame.
struct KeepInView {
    std::optional<Rect> popup = std::nullopt;   // an open drop-down list or window menu, or an open message box and its shadow
    std::optional<Rect> focus = std::nullopt;   // the active window's focused control
    std::optional<Rect> window = std::nullopt;  // the active window (a message box while one is open) and its shadow
    std::optional<Rect> icon = std::nullopt;    // the active form's icon, while it is minimized
    std::optional<Rect> least = std::nullopt;   // only its height and width count
    friend bool operator==(const KeepInView&, const KeepInView&) = default;
};

class Display {
public:
    virtual ~Display() = default;
    // Shows the frame; only what changed since the last frame needs sending.
    virtual void present(const TextScreen& frame, const CursorState& cursor) = 0;
    // Told before each present; a display that always shows the whole frame ignores it.
    virtual void keepInView(const KeepInView&) {}
    // Forgets what is shown, so that the next present repaints everything
    // (resize, return from suspend, Ctrl+L).
    virtual void invalidate() {}
    // The rows and columns available, to choose the text mode at start.
    virtual int availableRows() const = 0;
    virtual int availableColumns() const = 0;
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Blocks until an event arrives. std::nullopt means the input has ended
    // for good (the terminal went away, the test driver stopped).
    virtual std::optional<InputEvent> waitEvent() = 0;
};

}  // namespace rt
