// Control properties and the events their writes raise.
#include <gtest/gtest.h>

#include "rt/cp437.h"
#include "rt/design.h"
#include "rt/error.h"
#include "rt/internal/runtime.h"
#include "support/null_device.h"
#include "support/design_builder.h"
#include "support/error_of.h"

namespace {

using testing_support::errorOf;

// A form with one control of each kind that has a selection or a value.
class SmallForm : public ::testing::Test {
protected:
    testing_support::RuntimeFixture fx;
    rt::Form* form = nullptr;
    rt::ListBox* list = nullptr;
    rt::ComboBox* combo = nullptr;
    rt::CheckBox* check = nullptr;
    int listClicks = 0, comboClicks = 0, checkClicks = 0;

    void SetUp() override {
        using testing_support::controlDesign;
        rt::FormDesign d = testing_support::formDesign("Test", 2, 5, 16, 40);
        d.controls = {controlDesign(rt::ControlKind::ListBox, "lst", 0, 0, 8, 20, "", 0),
                      controlDesign(rt::ControlKind::ComboBox, "cbo", 9, 0, 1, 18, "", 1),
                      controlDesign(rt::ControlKind::CheckBox, "chk", 11, 0, 1, 10, "&Check", 2)};
        form = &fx.runtime.load(rt::createForm(d));
        form->setVisible(true);
        list = &form->control<rt::ListBox>("lst");
        combo = &form->control<rt::ComboBox>("cbo");
        check = &form->control<rt::CheckBox>("chk");
        for (const char* e : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India", "Bingo"})
            list->AddEntry(e);
        for (const char* e : {"One", "Two", "Three"}) combo->AddEntry(e);
        list->onClick = [&](int16_t&) { ++listClicks; };
        combo->onClick = [&](int16_t&) { ++comboClicks; };
        check->onClick = [&](int16_t&) { ++checkClicks; };
    }
    void key(int16_t code, int16_t shift = 0, uint8_t ch = 0) { fx.runtime.dispatch(rt::KeyEvent{code, shift, ch}); }
    void clickAt(int row, int col) {
        fx.runtime.dispatch(rt::MouseEvent{rt::MouseAction::Press, rt::MouseButton::Left, row, col, 0});
        fx.runtime.dispatch(rt::MouseEvent{rt::MouseAction::Release, rt::MouseButton::Left, row, col, 0});
    }
};

TEST_F(SmallForm, SelectionWritesRaiseOneClickPerChangeAndRefuseBadValues) {
    int selectedDuringClick = -2;
    combo->onClick = [&](int16_t&) {
        ++comboClicks;
        selectedDuringClick = combo->selectedIndex();
    };
    combo->setSelectedIndex(2);
    EXPECT_EQ(comboClicks, 1);
    EXPECT_EQ(selectedDuringClick, 2);
    combo->setSelectedIndex(2);
    EXPECT_EQ(comboClicks, 1);
    EXPECT_EQ(errorOf([&] { combo->setSelectedIndex(3); }), 380);
    EXPECT_EQ(errorOf([&] { combo->setSelectedIndex(-2); }), 380);
    EXPECT_EQ(combo->selectedIndex(), 2);
    combo->setSelectedIndex(-1);
    EXPECT_EQ(comboClicks, 2);
    list->setSelectedIndex(-1);  // nothing selected already
    EXPECT_EQ(listClicks, 0);
    EXPECT_EQ(errorOf([&] { list->setSelectedIndex(10); }), 380);
    EXPECT_EQ(list->selectedIndex(), -1);
}

TEST_F(SmallForm, CheckBoxValueAndColourProperties) {
    check->setValue(1);
    check->setValue(1);
    EXPECT_EQ(checkClicks, 1);
    EXPECT_EQ(errorOf([&] { check->setValue(3); }), 380);
    EXPECT_EQ(errorOf([&] { check->setValue(-1); }), 380);
    EXPECT_EQ(check->value(), 1);
    key(rt::keyTab);
    key(rt::keyTab);  // list -> combo -> check
    ASSERT_EQ(form->focused(), check);
    key(rt::keySpace, 0, ' ');
    EXPECT_EQ(check->value(), 0);
    const rt::Rect r = check->screenRect();
    clickAt(r.top, r.left + 5);
    EXPECT_EQ(check->value(), 1);
    EXPECT_EQ(checkClicks, 3);
    EXPECT_EQ(errorOf([&] { check->setForeColor(16); }), 380);
    EXPECT_EQ(errorOf([&] { form->setBackColor(-1); }), 380);
    EXPECT_EQ(check->foreColor(), 0);
}

struct ListKeyCase {
    int16_t start;
    int16_t code;
    uint8_t ch;
    int16_t expected;
};

TEST_F(SmallForm, ListKeysMoveTheSelectionWithOneClickPerChange) {
    const ListKeyCase cases[] = {
        {-1, rt::keyDown, 0, 0}, {0, rt::keyDown, 0, 1},     {0, rt::keyUp, 0, 0},      {3, rt::keyHome, 0, 0},
        {3, rt::keyEnd, 0, 9},   {0, rt::keyPageDown, 0, 5}, {9, rt::keyPageUp, 0, 4},  {0, 'B', 'b', 1},
        {1, 'B', 'b', 9},        {9, 'B', 'b', 1},           {2, 'Z', 'z', 2},
    };
    for (const auto& c : cases) {
        list->setSelectedIndex(c.start);
        listClicks = 0;
        list->SetFocus();
        key(c.code, 0, c.ch);
        EXPECT_EQ(list->selectedIndex(), c.expected) << "from " << c.start << " key " << c.code;
        EXPECT_EQ(listClicks, c.start == c.expected ? 0 : 1);
    }
}

TEST_F(SmallForm, ListShowsSixEntriesAScrollBarAndTakesTheMouse) {
    const rt::Rect r = list->screenRect();
    list->setSelectedIndex(7);  // scrolled into view
    EXPECT_EQ(list->topIndex(), 2);
    const rt::TextScreen& s = fx.runtime.composedScreen();
    EXPECT_EQ(s.at(r.top + 1, r.right() - 1).ch, 30);  // ▲
    EXPECT_EQ(s.at(r.top + 6, r.right() - 1).ch, 31);  // ▼
    EXPECT_EQ(s.at(r.top + 1, r.right() - 1).attr, rt::makeAttr(0, 7));
    EXPECT_EQ(s.at(r.top + 6, r.left + 1).attr, rt::makeAttr(7, 0)) << "selected entry inverted";
    listClicks = 0;
    clickAt(r.top + 1, r.left + 3);  // the top visible entry
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_EQ(listClicks, 1);
    clickAt(r.top + 1, r.right() - 1);  // the up arrow scrolls without selecting
    EXPECT_EQ(list->topIndex(), 1);
    EXPECT_EQ(list->selectedIndex(), 2);
    fx.runtime.dispatch(rt::MouseEvent{rt::MouseAction::WheelDown, rt::MouseButton::None, r.top + 2, r.left + 2, 0});
    EXPECT_EQ(list->topIndex(), 2);
    EXPECT_EQ(listClicks, 1);
}

TEST_F(SmallForm, ComboBoxChangesClosedAndPicksFromItsList) {
    combo->SetFocus();
    key(rt::keyDown);
    EXPECT_EQ(combo->selectedIndex(), 0);
    key(rt::keyDown);
    EXPECT_EQ(combo->selectedIndex(), 1);
    EXPECT_EQ(comboClicks, 2);
    key(rt::keyF4);
    ASSERT_TRUE(combo->dropped());
    key(rt::keyDown);
    key(rt::keyEscape);  // closes without a change
    EXPECT_FALSE(combo->dropped());
    EXPECT_EQ(combo->selectedIndex(), 1);
    key(rt::keyDown, rt::shiftAlt);
    key(rt::keyDown);
    key(rt::keyEnter);
    EXPECT_EQ(combo->selectedIndex(), 2);
    EXPECT_EQ(comboClicks, 3);
    // A click opens the list below the box; a click on an entry picks it.
    const rt::Rect r = combo->screenRect();
    clickAt(r.top, r.left + 2);
    ASSERT_TRUE(combo->dropped());
    EXPECT_EQ(fx.runtime.composedScreen().at(r.top + 1, r.left).ch, 218);  // the list's frame
    EXPECT_EQ(fx.runtime.composedScreen().at(r.top + 1, r.left).attr, rt::makeAttr(0, 7));  // Active Border colours
    clickAt(r.top + 2, r.left + 3);
    EXPECT_FALSE(combo->dropped());
    EXPECT_EQ(combo->selectedIndex(), 0);
    EXPECT_EQ(comboClicks, 4);
}

// Two buttons and a check box; `withDefault` marks the first button.
struct ButtonForm {
    testing_support::RuntimeFixture fx;
    rt::Form* form = nullptr;
    int clicks[2] = {};

    explicit ButtonForm(bool withDefault) {
        using testing_support::controlDesign;
        rt::FormDesign d = testing_support::formDesign("Buttons", 2, 5, 12, 40);
        d.controls = {controlDesign(rt::ControlKind::CommandButton, "cmd", 0, 0, 3, 10, "One", 0),
                      controlDesign(rt::ControlKind::CommandButton, "cmd", 3, 0, 3, 10, "Two", 1),
                      controlDesign(rt::ControlKind::CheckBox, "chk", 7, 0, 1, 10, "Check", 2)};
        d.controls[0].index = 0;
        d.controls[1].index = 1;
        d.controls[0].isDefault = withDefault;
        form = &fx.runtime.load(rt::createForm(d));
        form->setVisible(true);
        for (int16_t i = 0; i < 2; ++i) button(i).onClick = [this, i](int16_t&) { ++clicks[i]; };
    }
    rt::CommandButton& button(int16_t i) { return form->control<rt::CommandButton>("cmd", i); }
    // Whether the button's top left corner is a double line, the mark of the one Enter presses.
    bool doubleFramed(int16_t i) {
        const rt::Rect r = button(i).screenRect();
        return fx.runtime.composedScreen().at(r.top, r.left).ch == rt::cp437::kDoubleTopLeft;
    }
};

TEST(CommandButtons, EnterPressesTheDefaultButtonWhereverTheFocusIsAndSpaceTheFocusedOne) {
    struct Case {
        bool withDefault;
        const char* focus;  // "cmd0", "cmd1" or "chk"
        rt::KeyEvent key;
        int clicks0, clicks1;
        bool framed0, framed1;
    };
    const rt::KeyEvent enter{rt::keyEnter, 0, 0}, space{rt::keySpace, 0, ' '}, shiftEnter{rt::keyEnter, rt::shiftShift, 0};
    const Case cases[] = {
        {true, "cmd1", enter, 1, 0, true, false},
        {true, "chk", enter, 1, 0, true, false},
        {true, "cmd1", space, 0, 1, true, false},
        {true, "cmd1", shiftEnter, 0, 0, true, false},
        // Without a default button, Enter is the focused button's, like Space.
        {false, "cmd1", enter, 0, 1, false, true},
        {false, "cmd0", space, 1, 0, true, false},
        {false, "chk", enter, 0, 0, false, false},
        {false, "cmd1", shiftEnter, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.withDefault ? "default, " : "no default, ") + c.focus + " key " +
                     std::to_string(c.key.code) + " shift " + std::to_string(c.key.shift));
        ButtonForm f(c.withDefault);
        const std::string focus = c.focus;
        if (focus == "chk") f.form->control<rt::CheckBox>("chk").SetFocus();
        else f.button(focus == "cmd0" ? 0 : 1).SetFocus();
        EXPECT_EQ(f.doubleFramed(0), c.framed0);
        EXPECT_EQ(f.doubleFramed(1), c.framed1);
        f.fx.runtime.dispatch(c.key);
        EXPECT_EQ(f.clicks[0], c.clicks0);
        EXPECT_EQ(f.clicks[1], c.clicks1);
    }
}

TEST_F(SmallForm, CloseCommandsStillCloseWhileTheListIsOpen) {
    combo->SetFocus();
    key(rt::keyF4);
    ASSERT_TRUE(combo->dropped());
    key('C', rt::shiftCtrl);
    EXPECT_FALSE(form->loaded());
}

}  // namespace
