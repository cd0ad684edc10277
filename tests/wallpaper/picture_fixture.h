// A runtime with one small visible form, for drawing the pictures on the
// test thread and reading back the screen in 1-based rows and columns.
#pragma once

#include <string>

#include "rt/design.h"
#include "rt/internal/runtime.h"
#include "support/null_device.h"
#include "wallpaper/draw_wallpaper.h"

namespace wallpaper_test {

enum Picture : int16_t { Logo = 1, Bricks = 2, Window = 3 };

inline rt::FormDesign smallForm() {
    rt::FormDesign d;
    d.name = d.caption = "Small";
    d.top = 3;
    d.left = 10;
    d.height = 5;
    d.width = 16;
    return d;
}

struct PictureFixture {
    explicit PictureFixture(int rows) : fx(rows), form(fx.runtime.load(rt::createForm(smallForm()))) {
        form.setVisible(true);
    }

    void draw(int16_t picture) {
        int16_t p = picture;
        wallpaper::DrawWallpaper(p);
    }
    // The desktop as the user sees it once the form is out of the way.
    const rt::TextScreen& desktop() {
        form.setVisible(false);
        return fx.runtime.composedScreen();
    }
    rt::Runtime& runtime() { return fx.runtime; }
    rt::AppearanceTable& appearance() { return fx.runtime.appearance(); }

    testing_support::RuntimeFixture fx;
    rt::Form& form;
};

// Cell at 1-based row and column.
inline const rt::Cell& cell(const rt::TextScreen& s, int row, int col) { return s.at(row - 1, col - 1); }
// `length` characters from a 1-based row and column, as CP437 bytes.
inline std::string text(const rt::TextScreen& s, int row, int col, int length) {
    return s.rowText(row - 1).substr(static_cast<size_t>(col - 1), static_cast<size_t>(length));
}

constexpr rt::Cell kBlack{' ', rt::makeAttr(7, 0)};

}  // namespace wallpaper_test
