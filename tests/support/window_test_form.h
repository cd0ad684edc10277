// A small form for the window-management and message-box tests, run through
// the headless driver, and a way to find text on the screen.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rt/design.h"
#include "rt/internal/headless.h"
#include "rt/program.h"
#include "rt/internal/runtime.h"
#include "support/design_builder.h"

namespace testing_support {

// What the test form does when its events run; the test reads the counts.
struct TestFormScript {
    int16_t cancel = 0;      // Cancel returned from Unload
    int unloads = 0;
    int goClicks = 0;
    std::function<void()> onGo;    // runs inside cmdGo's Click
    std::function<void()> onLoad;  // runs inside Load
    std::function<void(rt::Form&)> setUp;  // wires extra controls before Load
};

// A fixed-border form with a window menu and a minimize button, like the
// program's dialog: cmdGo ("&Go") and chkOpt ("&Option"), both tab stops.
inline rt::FormDesign testFormDesign() {
    rt::FormDesign d = formDesign("frmTest", 5, 10, 10, 40);
    d.caption = "Test";
    d.borderStyle = rt::BorderStyle::Fixed;
    d.maxButton = false;
    d.controls = {
        controlDesign(rt::ControlKind::CommandButton, "cmdGo", 1, 2, 3, 10, "&Go", 0),
        // right of where the window menu drops down
        controlDesign(rt::ControlKind::CheckBox, "chkOpt", 5, 24, 1, 12, "&Option", 1),
    };
    return d;
}

inline std::unique_ptr<rt::Form> makeTestForm(const rt::FormDesign& design, TestFormScript& script) {
    auto form = rt::createForm(design);
    form->onLoad = [&script] {
        if (script.onLoad) script.onLoad();
    };
    form->onUnload = [&script](int16_t& cancel) {
        ++script.unloads;
        cancel = script.cancel;
    };
    form->control<rt::CommandButton>("cmdGo").onClick = [&script](int16_t&) {
        ++script.goClicks;
        if (script.onGo) script.onGo();
    };
    if (script.setUp) script.setUp(*form);
    return form;
}

// Runs the test form through the start-up service.
inline std::unique_ptr<rt::HeadlessSession> startTestForm(TestFormScript& script,
                                                           rt::FormDesign design = testFormDesign(),
                                                           int rows = 25) {
    return std::make_unique<rt::HeadlessSession>(
        [&script, design] { rt::Start([&script, design] { return makeTestForm(design, script); }); }, rows);
}

struct ScreenPos {
    int row = -1;
    int col = -1;
    bool found() const { return row >= 0; }
};

// The first place the text stands on the screen (CP437 bytes, top to bottom).
inline ScreenPos findText(const rt::HeadlessSession& s, const std::string& text) {
    for (int r = 0; r < s.rows(); ++r) {
        const std::string row = s.screen().rowText(r);
        if (auto c = row.find(text); c != std::string::npos) return {r, static_cast<int>(c)};
    }
    return {};
}

// The form's place and state, read on the program thread.
struct FormState {
    int top = 0, left = 0, height = 0, width = 0;
    bool loaded = false, visible = false, minimized = false;
    std::string focused;
};

inline FormState formState(rt::HeadlessSession& s, const std::string& name = "frmTest") {
    FormState st;
    s.call([&](rt::Runtime& runtime) {
        for (const auto& f : runtime.forms()) {
            if (f->name() != name) continue;
            st = FormState{f->top(), f->left(), f->height(), f->width(), f->loaded(), f->visible(),
                           f->windowState() == rt::WindowState::Minimized,
                           f->focused() ? f->focused()->name() : std::string()};
        }
    });
    return st;
}

}  // namespace testing_support
