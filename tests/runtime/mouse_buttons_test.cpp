// Only the left button presses, toggles, picks and drags; the wheel
// scrolls; the right and middle buttons do nothing.
#include <gtest/gtest.h>

#include "support/program_session.h"
#include "support/window_test_form.h"

namespace {

using rt::MouseAction;
using rt::MouseButton;
using testing_support::formState;
using testing_support::TestFormScript;

void gesture(rt::HeadlessSession& s, MouseButton b, int row, int col, int toRow, int toCol) {
    s.press(row, col, b);
    s.drag(toRow, toCol, b);
    s.release(toRow, toCol, b);
}

TEST(MouseButtons, OnlyTheLeftButtonPressesTogglesAndDrags) {
    TestFormScript script;
    auto s = testing_support::startTestForm(script);
    bool checked = false;
    const auto optionChecked = [&] {
        s->call([&](rt::Runtime& rt) { checked = rt.activeForm()->control<rt::CheckBox>("chkOpt").value() != 0; });
        return checked;
    };
    struct Target {
        const char* name;
        int row, col, toRow, toCol;
    };
    const rt::Rect go = testing_support::controlRect(*s, "cmdGo");
    const rt::Rect option = testing_support::controlRect(*s, "chkOpt");
    const Target targets[] = {
        {"Go button", go.top + 1, go.left + 2, go.top + 1, go.left + 2},
        {"check box", option.top, option.left + 1, option.top, option.left + 1},
        {"title row", 5, 20, 9, 30},
    };
    for (MouseButton b : {MouseButton::Right, MouseButton::Middle})
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(t.name) + (b == MouseButton::Right ? ", right" : ", middle"));
            gesture(*s, b, t.row, t.col, t.toRow, t.toCol);
            const auto st = formState(*s);
            EXPECT_EQ(std::pair(st.top, st.left), std::pair(5, 10));
            EXPECT_EQ(st.focused, "cmdGo");
            EXPECT_EQ(script.goClicks, 0);
            EXPECT_FALSE(optionChecked());
        }
    // A left release whose press went to another button does nothing either.
    s->press(go.top + 1, go.left + 2, MouseButton::Right);
    s->release(go.top + 1, go.left + 2, MouseButton::Left);
    EXPECT_EQ(script.goClicks, 0);

    for (const Target& t : targets) gesture(*s, MouseButton::Left, t.row, t.col, t.toRow, t.toCol);
    EXPECT_EQ(script.goClicks, 1);
    EXPECT_TRUE(optionChecked());
    EXPECT_EQ(std::pair(formState(*s).top, formState(*s).left), std::pair(9, 20));
}

TEST(MouseButtons, ARightClickOnCancelKeepsTheEditsAndTheWheelScrollsTheList) {
    testing_support::TempCwd cwd;
    auto s = testing_support::startHuebench();
    const rt::Rect cancel = testing_support::controlRect(*s, "cmdCancel");
    for (MouseButton b : {MouseButton::Right, MouseButton::Middle}) {
        s->press(cancel.top + 1, cancel.left + 2, b);
        s->release(cancel.top + 1, cancel.left + 2, b);
    }
    EXPECT_FALSE(s->finished());

    const rt::Rect list = testing_support::controlRect(*s, "lstColorElement");
    const std::string top = s->rowText(list.top + 1);
    s->wheel(false, list.top + 2, list.left + 3);
    EXPECT_NE(s->rowText(list.top + 1), top) << s->dump();
    s->wheel(true, list.top + 2, list.left + 3);
    EXPECT_EQ(s->rowText(list.top + 1), top);
}

}  // namespace
