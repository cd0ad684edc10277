// The statements a program running on the forms runtime calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rt/appearance.h"
#include "rt/error.h"
#include "rt/form.h"
#include "rt/message_box.h"

namespace rt {

using FormFactory = std::function<std::unique_ptr<Form>()>;

// How the start-up service sets up the screen, and what the runtime's own
// messages on standard error call the program.
struct StartOptions {
    int rows = 0;             // text mode 25, 43 or 50; 0 for the largest that fits
    std::string programName;  // begins each message as "name: "; empty for none

    // "name: ", or nothing without a name.
    std::string messagePrefix() const { return programName.empty() ? std::string() : programName + ": "; }
};

// The start-up service: loads the form, shows it, runs the event loop and
// ends the process when no form is loaded. It does not return.
[[noreturn]] void Start(const FormFactory& startupForm, const StartOptions& options = {});

// Asks the terminal what it can do, restores it, and prints what it
// answered and what the runtime will use to standard output. Returns the
// process's exit status. Of the options only the program's name counts.
int ReportTerminal(const StartOptions& options = {});

// The screen appearance table of the running program.
AppearanceTable& ScreenAppearance();

// Text columns and rows of the screen.
int16_t ScreenWidth();
int16_t ScreenHeight();

// Modal message box; `style` is a MessageBoxStyle, the result a MessageBoxAnswer.
int16_t MessageBox(const std::string& text, int16_t style, const std::string& title);

// Asks for the form to be unloaded (raises its Unload, which may cancel).
void UnloadForm(Form& form);

// Presents the screen and returns the number of loaded forms.
int16_t ProcessEvents();

// The bare text screen, while the forms are hidden. Rows and columns from 1.
void HideForms();
void ShowForms();
void SetTextColor(std::optional<int16_t> fore, std::optional<int16_t> back);
void ClearScreen();
void SetCursor(std::optional<int16_t> row, std::optional<int16_t> col);
void PrintText(std::string_view text, bool lineEnd);

}  // namespace rt
