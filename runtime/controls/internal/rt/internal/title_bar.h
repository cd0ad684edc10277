// Where the parts of a form's title bar stand: drawing and the mouse both
// use this, so a click lands on what the user sees.
#pragma once

#include <algorithm>
#include <string>

#include "rt/form.h"

namespace rt {

struct TitleBarLayout {
    int row = 0;
    int controlBoxCol = -1;  // -1: not there
    int maxCol = -1;
    int minCol = -1;
    std::string caption;  // with a space either side; empty without one
    int captionCol = 0;
    int captionLength = 0;  // the cells the caption may take
};

inline TitleBarLayout titleBarOf(const Form& f) {
    const Rect r = f.rect();
    TitleBarLayout bar;
    bar.row = r.top;
    if (!f.caption.empty()) {
        bar.caption = " " + f.caption + " ";
        // Room is kept for the control box and the buttons.
        const int room = r.width - 6;
        bar.captionLength = std::min(static_cast<int>(bar.caption.size()), std::max(0, room));
        bar.captionCol = r.left + (r.width - bar.captionLength) / 2;
    }
    if (f.controlBox) bar.controlBoxCol = r.left + 1;
    int buttonCol = r.right() - 2;
    if (f.maxButton) bar.maxCol = buttonCol--;
    if (f.minButton) bar.minCol = buttonCol;
    return bar;
}

}  // namespace rt
