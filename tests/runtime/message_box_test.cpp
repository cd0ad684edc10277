// The modal message box: button sets, default buttons, the codes returned by
// key and by mouse, its look, and that nothing reaches the dialog behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "support/window_test_form.h"

namespace {

using testing_support::findText;
using testing_support::TestFormScript;

// Opens a box from cmdGo's Click and keeps what it returned.
struct BoxProgram {
    TestFormScript script;
    int16_t result = 0;
    bool returned = false;
    std::unique_ptr<rt::HeadlessSession> s;

    void open(const std::string& text, int16_t style, const std::string& title = "Question") {
        script.onGo = [this, text, style, title] {
            result = rt::MessageBox(text, style, title);
            returned = true;
        };
        s = testing_support::startTestForm(script);
        s->alt('G');
        ASSERT_FALSE(returned) << "the call waits for a button";
    }
};

using Answer = std::function<void(rt::HeadlessSession&)>;

Answer keys(std::vector<rt::KeyEvent> ks) {
    return [ks](rt::HeadlessSession& s) {
        for (const rt::KeyEvent& k : ks) s.key(k.code, k.shift, k.ch);
    };
}
Answer clickOn(const std::string& caption) {
    return [caption](rt::HeadlessSession& s) {
        const auto pos = findText(s, caption);
        ASSERT_TRUE(pos.found()) << caption;
        s.click(pos.row, pos.col);
    };
}

const rt::KeyEvent kEnter{rt::keyEnter, 0, 0}, kEsc{rt::keyEscape, 0, 0}, kTab{rt::keyTab, 0, 0},
    kBackTab{rt::keyTab, rt::shiftShift, 0}, kLeft{rt::keyLeft, 0, 0}, kRight{rt::keyRight, 0, 0};
rt::KeyEvent letter(char c) { return rt::KeyEvent{static_cast<int16_t>(std::toupper(c)), 0, static_cast<uint8_t>(c)}; }
rt::KeyEvent altLetter(char c) { return rt::KeyEvent{static_cast<int16_t>(c), rt::shiftAlt, 0}; }

TEST(MessageBox, ReturnsTheCodeOfTheButtonChosenByKeyOrMouse) {
    struct Case {
        const char* name;
        int16_t style;
        Answer answer;
        int16_t code;
    };
    const Case cases[] = {
        {"3 Esc", 3, keys({kEsc}), 2},
        {"3 y", 3, keys({letter('y')}), 6},
        {"3 N", 3, keys({letter('N')}), 7},
        {"3 Alt+N", 3, keys({altLetter('N')}), 7},
        {"3 Enter", 3, keys({kEnter}), 6},
        {"3 Tab Enter", 3, keys({kTab, kEnter}), 7},
        {"3 Tab Tab Enter", 3, keys({kTab, kTab, kEnter}), 2},
        {"3 Shift+Tab Enter", 3, keys({kBackTab, kEnter}), 2},
        {"3 Right Right Enter", 3, keys({kRight, kRight, kEnter}), 2},
        {"3 Right Left Enter", 3, keys({kRight, kLeft, kEnter}), 6},
        {"3 Right Space", 3, keys({kRight, {rt::keySpace, 0, ' '}}), 7},
        {"3 click Yes", 3, clickOn("Yes"), 6},
        {"3 click No", 3, clickOn("No "), 7},
        {"3 click Cancel", 3, clickOn("Cancel"), 2},
        {"3 Ctrl+F4 acts as Esc", 3, keys({{rt::keyF4, rt::shiftCtrl, 0}}), 2},
        {"0 Enter", 0, keys({kEnter}), 1},
        {"0 Esc", 0, keys({kEsc}), 1},
        {"0 click OK", 0, clickOn("OK"), 1},
        {"1 Esc", 1, keys({kEsc}), 2},
        {"1 Right Enter", 1, keys({kRight, kEnter}), 2},
        {"2 a", 2, keys({letter('a')}), 3},
        {"2 Esc does nothing, then r", 2, keys({kEsc, letter('r')}), 4},
        {"2 click Ignore", 2, clickOn("Ignore"), 5},
        {"4 Esc does nothing, then n", 4, keys({kEsc, letter('n')}), 7},
        {"4 y", 4, keys({letter('y')}), 6},
        {"5 Esc", 5, keys({kEsc}), 2},
        {"5 r", 5, keys({letter('r')}), 4},
        {"6 counts as 0", 6, keys({kEsc}), 1},
        {"7 counts as 0", 7, keys({kTab, kEnter}), 1},
        {"default 2nd of 3", 3 + 256, keys({kEnter}), 7},
        {"default 3rd of 3", 3 + 512, keys({kEnter}), 2},
        {"default 3rd of 2 falls back", 4 + 512, keys({kEnter}), 6},
        {"default 4th of 3 falls back", 3 + 768, keys({kEnter}), 6},
        {"default 2nd of 1 falls back", 0 + 256, keys({kEnter}), 1},
        {"default 2nd of 2, Left", 5 + 256, keys({kLeft, kEnter}), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxProgram p;
        p.open("Continue?", c.style);
        c.answer(*p.s);
        EXPECT_TRUE(p.returned);
        EXPECT_EQ(p.result, c.code);
        EXPECT_FALSE(findText(*p.s, "Continue?").found()) << "the box is gone";
        EXPECT_EQ(p.script.unloads, 0);
    }
}

TEST(MessageBox, ShowsTheButtonsOfItsSet) {
    const std::pair<int16_t, std::vector<const char*>> sets[] = {
        {0, {"OK"}}, {1, {"OK", "Cancel"}}, {2, {"Abort", "Retry", "Ignore"}},
        {3, {"Yes", "No", "Cancel"}}, {4, {"Yes", "No"}}, {5, {"Retry", "Cancel"}}, {6, {"OK"}},
    };
    for (const auto& [style, captions] : sets) {
        SCOPED_TRACE(style);
        BoxProgram p;
        p.open("Continue?", style);
        const auto text = findText(*p.s, "Continue?");
        const std::string row = p.s->screen().rowText(text.row + 3);  // the captions' row
        size_t at = 0;
        for (const char* caption : captions) {
            const size_t found = row.find(caption, at);
            EXPECT_NE(found, std::string::npos) << caption;
            at = found == std::string::npos ? at : found;
        }
        for (const std::string other : {"Abort", "Retry", "Ignore", "Yes", "Cancel", "OK"}) {
            const bool inSet = std::any_of(captions.begin(), captions.end(), [&](const char* c) { return c == other; });
            if (!inSet) {
                EXPECT_EQ(row.find(other), std::string::npos) << other;
            }
        }
    }
}

TEST(MessageBox, IsCentredTitledAndDrawnAboveTheInactiveDialog) {
    BoxProgram p;
    p.open("Save current settings in HUEBENCH.INI file?", 3, "Huebench");
    rt::HeadlessSession& s = *p.s;
    const auto title = findText(s, " Huebench ");
    ASSERT_TRUE(title.found());
    int left = title.col, right = title.col;
    while (left > 0 && s.cell(title.row, left).ch != 218) --left;
    while (right < 79 && s.cell(title.row, right).ch != 191) ++right;
    int bottom = title.row;
    while (bottom < s.rows() - 1 && s.cell(bottom, left).ch != 192) ++bottom;
    const int width = right - left + 1, height = bottom - title.row + 1;
    EXPECT_EQ(left, (80 - width) / 2);
    EXPECT_EQ(title.row, (25 - height) / 2);
    EXPECT_EQ(s.cell(title.row, left).attr, rt::makeAttr(15, 0)) << "Title Bar colours";

    EXPECT_EQ(s.cell(5, 10).attr, rt::makeAttr(0, 7)) << "the dialog is framed in its own colours";
    EXPECT_EQ(s.cell(15, 13).attr, rt::makeAttr(7, 0)) << "and casts no shadow";
    EXPECT_EQ(s.cell(bottom + 1, left + 2).attr, rt::makeAttr(8, 0)) << "the box does";

    // Raised buttons with their access keys; Yes is the one Enter presses.
    const auto yes = findText(s, "Yes"), no = findText(s, "No ");
    EXPECT_EQ(s.cell(yes.row, yes.col).attr, rt::makeAttr(15, 7));
    EXPECT_EQ(s.cell(no.row, no.col).attr, rt::makeAttr(15, 7));
    EXPECT_EQ(s.cell(yes.row - 1, yes.col).ch, 205);
    EXPECT_EQ(s.cell(no.row - 1, no.col).ch, 196);
    EXPECT_EQ(s.cell(no.row - 1, no.col).attr, rt::makeAttr(15, 7)) << "light top edge";
    EXPECT_EQ(s.cell(no.row + 1, no.col).attr, rt::makeAttr(0, 7)) << "dark bottom edge";
    s.key(rt::keyEnter);
    EXPECT_EQ(p.result, 6);
}

TEST(MessageBox, LongTextWrapsAtWordBoundariesWithinTheScreen) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += (i ? " word" : "word") + std::to_string(i);
    BoxProgram p;
    p.open(text, 0);
    rt::HeadlessSession& s = *p.s;
    const auto first = findText(s, "word0 ");
    ASSERT_TRUE(first.found());
    std::string shown;
    for (int r = first.row; r < s.rows(); ++r) {
        std::string row = s.screen().rowText(r).substr(static_cast<size_t>(first.col));
        row = row.substr(0, row.find("  "));
        if (row.find("word") == std::string::npos) break;
        EXPECT_LE(row.size(), 72u);
        shown += (shown.empty() ? "" : " ") + row;
    }
    EXPECT_EQ(shown, text);
    EXPECT_EQ(s.cell(first.row - 2, first.col - 3).ch, 218) << "the box fits the screen";

    // Text longer than the screen is cut so that the buttons stay on it.
    BoxProgram tall;
    std::string lines;
    for (int i = 0; i < 60; ++i) lines += "line\n";
    tall.open(lines, 0);
    EXPECT_TRUE(findText(*tall.s, "OK").found());
    tall.s->key(rt::keyEnter);
    EXPECT_TRUE(tall.returned);
}

TEST(MessageBox, NothingReachesTheDialogBehind) {
    BoxProgram p;
    p.open("Sure?", 4);
    rt::HeadlessSession& s = *p.s;
    s.click(8, 15);  // the Go button, beside the box
    s.alt('G');
    s.alt('O');
    s.key(rt::keySpace, rt::shiftAlt, ' ');
    s.key(rt::keyF4, rt::shiftAlt);
    s.send(rt::CloseEvent{});
    s.press(5, 20);  // the dialog's title row
    s.drag(2, 20);
    s.release(2, 20);
    EXPECT_FALSE(p.returned) << "style 4 has no button for Esc";
    EXPECT_EQ(p.script.goClicks, 1) << "only the click that opened the box";
    EXPECT_EQ(p.script.unloads, 0);
    EXPECT_EQ(testing_support::formState(s).top, 5);
    int16_t option = -1;
    s.call([&](rt::Runtime& rt) { option = rt.forms().front()->control<rt::CheckBox>("chkOpt").value(); });
    EXPECT_EQ(option, 0) << "Alt+O did not reach the check box";
    EXPECT_FALSE(findText(s, "Ctrl+F4").found()) << "no window menu";
    s.type('y');
    EXPECT_EQ(p.result, 6);
}

TEST(MessageBox, ADragStartedOnTheDialogEndsWhenTheBoxOpens) {
    TestFormScript script;
    int clicks = 0;
    script.setUp = [&](rt::Form& f) {
        auto list = std::make_unique<rt::ListBox>("lstItems");
        list->setBounds(1, 14, 6, 10);  // screen rows 7..12, columns 25..34
        list->setTabStop(true);
        rt::ListBox& l = f.add(std::move(list));
        for (const char* e : {"One", "Two", "Three", "Four"}) l.AddEntry(e);
        l.onClick = [&clicks](int16_t&) {
            ++clicks;
            rt::MessageBox("Picked", 0, "List");
        };
    };
    auto s = testing_support::startTestForm(script);
    s->press(8, 27);  // "One": Click opens the box
    ASSERT_EQ(clicks, 1);
    ASSERT_TRUE(findText(*s, "Picked").found());
    s->drag(9, 27);
    s->drag(10, 27);
    s->release(10, 27);
    EXPECT_EQ(clicks, 1);
    s->key(rt::keyEnter);
    EXPECT_FALSE(findText(*s, "Picked").found());
    int16_t selected = -2;
    s->call([&](rt::Runtime& rt) { selected = rt.activeForm()->control<rt::ListBox>("lstItems").selectedIndex(); });
    EXPECT_EQ(selected, 0);
}

}  // namespace
