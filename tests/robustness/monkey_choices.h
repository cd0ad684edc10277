// Records which of the choices that may save the user made: a click on
// OK, or the answer to the save question.
#pragma once

#include <memory>
#include <string>

#include "rt/internal/headless.h"

namespace monkey {

struct Choices {
    bool okClicked = false;
    std::string answer;  // the caption of the message box button chosen, "&" removed

    bool saveChosen() const { return okClicked || answer == "Yes"; }
    void reset() { *this = Choices{}; }
};

// Watches the OK button of a freshly started program.
void watchOkButton(rt::HeadlessSession& s, const std::shared_ptr<Choices>& choices);

// Watches the buttons of the message box that is up, once per box.
void watchMessageBox(rt::HeadlessSession& s, const std::shared_ptr<Choices>& choices);

}  // namespace monkey
