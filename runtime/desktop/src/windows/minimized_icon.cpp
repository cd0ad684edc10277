// A minimized form on the desktop: a small box with the caption under it,
// in the Title Bar colours while it holds the focus.
#include <algorithm>

#include "rt/appearance.h"
#include "rt/cp437.h"
#include "window_manager_internal.h"

namespace rt::wm {

namespace {
constexpr int kBoxHeight = 3;
constexpr int kBoxWidth = 6;
}  // namespace

void drawIcon(Painter& p, const Form& f, bool active, const AppearanceTable& a, const Rect& r) {
    const Attr own = f.colours();
    const Attr frame = active ? makeAttr(a.colour(TitleBarFore), a.colour(TitleBarBack)) : own;
    const Rect box{r.top, r.left + (r.width - kBoxWidth) / 2, kBoxHeight, kBoxWidth};
    p.fill(box, ' ', own);
    p.box(box, kSingleBox, frame);
    p.put(box.top + 1, box.left + kBoxWidth / 2 - 1, cp437::kTripleBar, own);

    const std::string& caption = f.caption.empty() ? f.name() : f.caption;
    const int len = std::min(static_cast<int>(caption.size()), r.width - 2);
    const int row = r.top + kBoxHeight, col = r.left + (r.width - len) / 2;
    p.fill(Rect{row, col - 1, 1, len + 2}, ' ', frame);
    p.text(row, col, caption, frame, len);
}

}  // namespace rt::wm
