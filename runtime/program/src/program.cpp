#include "rt/program.h"

#include "rt/internal/runtime.h"

namespace rt {

AppearanceTable& ScreenAppearance() { return Runtime::current().appearance(); }
int16_t ScreenWidth() { return static_cast<int16_t>(Runtime::current().columns()); }
int16_t ScreenHeight() { return static_cast<int16_t>(Runtime::current().rows()); }

int16_t MessageBox(const std::string& text, int16_t style, const std::string& title) {
    return Runtime::current().messageBox(text, style, title);
}

void UnloadForm(Form& form) { Runtime::current().unload(form); }
int16_t ProcessEvents() { return Runtime::current().processEvents(); }
void HideForms() { Runtime::current().hideForms(); }
void ShowForms() { Runtime::current().showForms(); }
void SetTextColor(std::optional<int16_t> fore, std::optional<int16_t> back) {
    Runtime::current().setTextColor(fore, back);
}
void ClearScreen() { Runtime::current().clearScreen(); }
void SetCursor(std::optional<int16_t> row, std::optional<int16_t> col) { Runtime::current().setCursor(row, col); }
void PrintText(std::string_view text, bool lineEnd) { Runtime::current().print(text, lineEnd); }

}  // namespace rt
