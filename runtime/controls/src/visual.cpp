#include "rt/visual.h"

namespace rt {

void Visual::setTop(int v) {
    top_ = v;
    changed();
}

void Visual::setLeft(int v) {
    left_ = v;
    changed();
}

void Visual::setSize(int height, int width) {
    height_ = height;
    width_ = width;
    changed();
}

void Visual::setBounds(int top, int left, int height, int width) {
    top_ = top;
    left_ = left;
    height_ = height;
    width_ = width;
    changed();
}

void Visual::setForeColor(int16_t colour) {
    foreColor_ = Colour::checked(colour);
    changed();
}

void Visual::setBackColor(int16_t colour) {
    backColor_ = Colour::checked(colour);
    changed();
}

bool Visual::storeVisible(bool v) {
    if (visible_ == v) return false;
    visible_ = v;
    return true;
}

}  // namespace rt
