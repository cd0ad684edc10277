// A form's design as data: the runtime creates the form and its controls
// from it when the form is loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rt/border_style.h"
#include "rt/controls.h"
#include "rt/form.h"

namespace rt {

struct ControlDesign {
    ControlKind kind;
    std::string name;
    int16_t index = -1;       // array element, -1 for none
    std::string container;    // a frame's name, empty for the form
    int top = 0, left = 0, height = 1, width = 1;
    std::string caption;
    int tabIndex = 0;
    bool tabStop = false;
    int16_t backColor = 7;
    int16_t foreColor = 0;
    Label::Align align = Label::Align::Left;
    bool border = false;
    bool isDefault = false;
    bool isCancel = false;
};

struct FormDesign {
    std::string name;
    std::string caption;
    int top = 0, left = 0, height = 3, width = 10;
    int16_t backColor = 7;
    int16_t foreColor = 0;
    BorderStyle borderStyle = BorderStyle::Sizable;
    bool controlBox = true;
    bool minButton = true;
    bool maxButton = false;
    // Every form keeps its image: the screen is composed afresh from the
    // forms' state, a picture box's printed lines among it, so nothing a
    // form shows is lost when it is covered, whatever this says.
    bool keepsImage = false;
    std::vector<ControlDesign> controls;  // in creation order
};

// Creates the form and its controls, in the order of the design.
std::unique_ptr<Form> createForm(const FormDesign& design);

}  // namespace rt
