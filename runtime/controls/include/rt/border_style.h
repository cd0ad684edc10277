// The form border styles a design names. Every style is drawn as one
// single line; they differ in whether the user may resize the window.
#pragma once

namespace rt {

enum class BorderStyle : int {
    Sizable = 2,
    FixedDialog = 3,  // a message box's
    SizableDialog = 4,
    Fixed = 5,
};

constexpr bool isSizable(BorderStyle s) { return s == BorderStyle::Sizable || s == BorderStyle::SizableDialog; }

}  // namespace rt
