// The runtime: owns the text screen, the appearance table and the loaded
// forms, composes the screen on demand and runs the event loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rt/appearance.h"
#include "rt/internal/device.h"
#include "rt/internal/form_host.h"
#include "rt/form.h"

namespace rt {

// Thrown to end the program from wherever the runtime decides it ends.
struct ProgramEnd {
    int exitCode;
};

namespace wm {
class WindowManager;
}

class Runtime final : public FormHost, private AppearanceObserver {
public:
    Runtime(Display& display, InputSource& input, int rows);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime of the running program on this thread, for the statements
    // a program calls; forms and controls reach theirs through the form.
    static Runtime& current();

    AppearanceTable& appearance() { return appearance_; }
    int rows() const override { return screen_.height(); }
    int columns() const { return screen_.width(); }

    // Composes the screen if anything changed, and returns it as the user sees it.
    const TextScreen& composedScreen();
    CursorState cursor();
    // What a partial view of the screen must keep in view.
    KeepInView keepInView();
    void markStale() override { stale_ = true; }
    // Composes and shows the screen now.
    void present();
    // The clock that tells how long the program has been busy; tests replace it.
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };

    // Forms.
    Form& load(std::unique_ptr<Form> form);  // raises Load; the form stays hidden
    void unload(Form& form);                 // raises Unload, which may cancel
    const std::vector<std::unique_ptr<Form>>& forms() const { return forms_; }
    int loadedCount() const;
    Form* activeForm() const;
    void activate(Form& form) override;
    Form* formAt(int row, int col) const;
    Form* modalForm() const;

    // Popups.
    Popup& openPopup(std::unique_ptr<Popup> popup) override;
    void closePopups();
    Popup* topPopup() const override;

    // The event loop. runLoop returns when `done` is true after an event,
    // or when no form is loaded.
    void runLoop(const std::function<bool()>& done);
    // Brings the screen up to date and returns the number of loaded forms.
    // It shows the screen only once the program has been busy a while, so
    // that a long procedure still shows its progress.
    int16_t processEvents();
    void dispatch(const InputEvent& ev);

    // Loads the start-up form, shows it and runs until no form is loaded.
    // Returns the exit code (0, or non-zero after an untrapped error).
    int runProgram(const std::function<std::unique_ptr<Form>()>& startupForm);
    // The line reported on standard error for an untrapped error, if any.
    const std::string& errorLine() const { return errorLine_; }
    // Reports an untrapped error: a message box, then the program ends.
    void reportUntrapped(int number, const std::string& text);

    // Modal message box; returns the button code.
    int16_t messageBox(const std::string& text, int16_t style, const std::string& title);

    // Text-screen statements used while the forms are hidden.
    void hideForms();
    void showForms();
    bool formsHidden() const { return formsHidden_; }
    void setTextColor(std::optional<int16_t> fore, std::optional<int16_t> back);
    void clearScreen();
    void setCursor(std::optional<int16_t> row, std::optional<int16_t> col);  // from 1
    void print(std::string_view text, bool lineEnd);
    int cursorRow() const { return textRow_; }  // 0-based
    int cursorCol() const { return textCol_; }

    // The close commands (window menu Close, Ctrl+F4, Alt+F4, Ctrl+C).
    void closeActiveForm();

    // False where there is no screen to show the untrapped-error report on.
    bool reportsOnScreen = true;
    const std::string& programCaption() const { return programCaption_; }
    Display& display() { return display_; }

private:
    void appearanceChanged(AppearanceChange change) override;
    void takeDueSnapshot();
    void compose(const AppearanceTable& table);
    void drawDesktop(Painter& p, const AppearanceTable& table);
    void drawShadow(const Form& f, const AppearanceTable& table);
    std::optional<Rect> withShadow(const Form& f) const;
    void collectGarbage();
    void newTextLine();
    void afterFormsChanged();
    bool admitMouse(const MouseEvent& m);

    Display& display_;
    InputSource& input_;
    TextScreen screen_;
    AppearanceTable appearance_;
    std::vector<std::unique_ptr<Form>> forms_;       // bottom to top
    std::vector<std::unique_ptr<Form>> graveyard_;   // unloaded, freed when nothing runs
    std::vector<std::unique_ptr<Popup>> popups_;
    Form* active_ = nullptr;
    bool stale_ = true;
    int depth_ = 0;  // nested dispatches
    bool formsHidden_ = false;
    Attr textAttr_{7, 0};
    int textRow_ = 0, textCol_ = 0;
    bool pendingWrap_ = false;
    std::string errorLine_;
    std::string programCaption_;
    Form* mouseForm_ = nullptr;  // the form that got the press gets drag and release
    bool leftDown_ = false;      // a left press reached the forms and has not been released
    std::chrono::steady_clock::time_point busySince_{}, lastPresent_{};
    Runtime* previous_ = nullptr;
    // The window menu, moving, sizing and the icons; it sees the keys and
    // the mouse before the form does.
    std::unique_ptr<wm::WindowManager> windows_;
};

}  // namespace rt
