// The statements a program uses on the bare text screen while its forms are
// hidden. Rows and columns are counted from 1 at this interface.
#include <algorithm>

#include "rt/error.h"
#include "rt/internal/runtime.h"

namespace rt {

// Each statement that draws the desktop or changes what the bare screen
// shows first takes a snapshot still due (see takeDueSnapshot).

void Runtime::hideForms() {
    takeDueSnapshot();
    if (formsHidden_) return;
    closePopups();
    // Only the desktop stays; from here on nothing repaints over the prints.
    stale_ = false;
    Painter p(screen_, Rect{0, 0, screen_.height(), screen_.width()});
    drawDesktop(p, appearance_);
    formsHidden_ = true;
}

void Runtime::showForms() {
    takeDueSnapshot();
    if (modalForm()) raiseError(errNonModalWhileModal);
    if (screen_.width() != kScreenColumns) raiseError(errInvalidScreenMode);
    formsHidden_ = false;
    markStale();
}

void Runtime::setTextColor(std::optional<int16_t> fore, std::optional<int16_t> back) {
    const Colour f = fore ? Colour::checked(*fore) : textAttr_.fore();
    const Colour b = back ? Colour::checked(*back) : textAttr_.back();
    textAttr_ = makeAttr(f, b);
}

void Runtime::clearScreen() {
    takeDueSnapshot();
    screen_.fill(0, 0, screen_.height(), screen_.width(), ' ', textAttr_);
    textRow_ = 0;
    textCol_ = 0;
    pendingWrap_ = false;
    if (!formsHidden_) markStale();
}

void Runtime::setCursor(std::optional<int16_t> row, std::optional<int16_t> col) {
    if (row && (*row < 1 || *row > screen_.height())) raiseError(errIllegalFunctionCall);
    if (col && (*col < 1 || *col > screen_.width())) raiseError(errIllegalFunctionCall);
    if (row) textRow_ = *row - 1;
    if (col) textCol_ = *col - 1;
    pendingWrap_ = false;
}

void Runtime::newTextLine() {
    textCol_ = 0;
    pendingWrap_ = false;
    if (textRow_ + 1 < screen_.height()) {
        ++textRow_;
        return;
    }
    // On the bottom row a line end scrolls the screen up one row.
    auto& cells = screen_.cells();
    const size_t w = static_cast<size_t>(screen_.width());
    std::move(cells.begin() + static_cast<std::ptrdiff_t>(w), cells.end(), cells.begin());
    for (size_t i = cells.size() - w; i < cells.size(); ++i) cells[i] = Cell{' ', textAttr_};
}

void Runtime::print(std::string_view text, bool lineEnd) {
    takeDueSnapshot();
    for (char ch : text) {
        // A print that ends in the last column stays there: the wrap happens
        // only when another character follows.
        if (pendingWrap_) newTextLine();
        screen_.put(textRow_, textCol_, static_cast<uint8_t>(ch), textAttr_);
        if (textCol_ + 1 < screen_.width()) ++textCol_;
        else pendingWrap_ = true;
    }
    if (lineEnd) newTextLine();
    if (!formsHidden_) markStale();
}

}  // namespace rt
