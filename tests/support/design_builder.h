// Short ways to write the small form designs the tests use.
#pragma once

#include <string>

#include "rt/design.h"

namespace testing_support {

inline rt::ControlDesign controlDesign(rt::ControlKind kind, std::string name, int top, int left, int height,
                                       int width, std::string caption = "", int tabIndex = 0,
                                       bool tabStop = true) {
    rt::ControlDesign c;
    c.kind = kind;
    c.name = std::move(name);
    c.top = top;
    c.left = left;
    c.height = height;
    c.width = width;
    c.caption = std::move(caption);
    c.tabIndex = tabIndex;
    c.tabStop = tabStop;
    return c;
}

// A form with a title bar (caption, window menu, minimize button) unless
// `title` is false.
inline rt::FormDesign formDesign(std::string name, int top, int left, int height, int width, bool title = true) {
    rt::FormDesign d;
    d.name = name;
    d.caption = title ? name : "";
    d.controlBox = title;
    d.minButton = title;
    d.top = top;
    d.left = left;
    d.height = height;
    d.width = width;
    return d;
}

}  // namespace testing_support
