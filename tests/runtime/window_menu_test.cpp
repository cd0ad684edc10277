// The window menu: its items and colours, what can be chosen, and the close
// commands, all of which go through Unload.
#include <gtest/gtest.h>

#include "support/program_session.h"
#include "support/window_test_form.h"

namespace {

using testing_support::findText;
using testing_support::formState;
using testing_support::TestFormScript;

constexpr rt::Attr kItem = rt::makeAttr(0, 7);         // entry 10 on 9
constexpr rt::Attr kDisabled = rt::makeAttr(8, 7);     // entry 8 on 9
constexpr rt::Attr kLit = rt::makeAttr(7, 0);          // entry 12 on 11
constexpr rt::Attr kKey = rt::makeAttr(15, 7);         // entry 0 on 9
constexpr rt::Attr kLitKey = rt::makeAttr(15, 0);      // entry 0 on 11

const char* const kItems[] = {"Restore", "Move", "Size", "Minimize", "Maximize", "Close"};

// The attribute of an item's last letter, which is never its access key.
rt::Attr itemAttr(const rt::HeadlessSession& s, const std::string& item) {
    const auto pos = findText(s, item);
    if (!pos.found()) return rt::Attr{0, 0};
    return s.cell(pos.row, pos.col + static_cast<int>(item.size()) - 1).attr;
}

bool menuOpen(const rt::HeadlessSession& s) { return findText(s, "Ctrl+F4").found(); }

void openByKeys(rt::HeadlessSession& s) { s.key(rt::keySpace, rt::shiftAlt, ' '); }

TEST(WindowMenu, ListsTheCommandsInOrderInTheMenuColours) {
    TestFormScript script;
    auto s = testing_support::startTestForm(script);
    openByKeys(*s);
    ASSERT_TRUE(menuOpen(*s));
    int lastRow = -1;
    for (const char* item : kItems) {
        const auto pos = findText(*s, item);
        ASSERT_TRUE(pos.found()) << item;
        EXPECT_GT(pos.row, lastRow) << item;
        lastRow = pos.row;
    }
    const auto close = findText(*s, "Close"), shortcut = findText(*s, "Ctrl+F4");
    EXPECT_EQ(close.row, shortcut.row);
    EXPECT_GT(shortcut.col, close.col + 6) << "the shortcut stands at the right";
    EXPECT_EQ(findText(*s, "Maximize").row + 2, close.row) << "a separator above Close";

    // Move is lit as the first available item; Restore, Size and Maximize are unavailable.
    EXPECT_EQ(itemAttr(*s, "Restore"), kDisabled);
    EXPECT_EQ(itemAttr(*s, "Move"), kLit);
    EXPECT_EQ(itemAttr(*s, "Size"), kDisabled);
    EXPECT_EQ(itemAttr(*s, "Minimize"), kItem);
    EXPECT_EQ(itemAttr(*s, "Maximize"), kDisabled);
    EXPECT_EQ(itemAttr(*s, "Close"), kItem);
    const auto move = findText(*s, "Move"), minimize = findText(*s, "Minimize"), restore = findText(*s, "Restore");
    EXPECT_EQ(s->cell(move.row, move.col).attr, kLitKey);
    EXPECT_EQ(s->cell(minimize.row, minimize.col + 2).attr, kKey) << "the n of Mi&nimize";
    EXPECT_EQ(s->cell(close.row, close.col).attr, kKey);
    EXPECT_EQ(s->cell(restore.row, restore.col).attr, kDisabled) << "no access-key colour when unavailable";

    // The highlight skips what cannot be chosen, and wraps.
    s->key(rt::keyDown);
    EXPECT_EQ(itemAttr(*s, "Minimize"), kLit);
    EXPECT_EQ(itemAttr(*s, "Move"), kItem);
    s->key(rt::keyDown);
    EXPECT_EQ(itemAttr(*s, "Close"), kLit) << "Maximize skipped";
    s->key(rt::keyDown);
    EXPECT_EQ(itemAttr(*s, "Move"), kLit) << "wrapped past Restore";

    // A change of the menu colours shows while the menu is open.
    s->call([](rt::Runtime& rt) {
        rt.appearance().write(rt::MenuBack, 1);
        rt.appearance().write(rt::MenuSelectedBack, 4);
        rt.appearance().write(rt::DisabledFore, 9);
    });
    EXPECT_EQ(itemAttr(*s, "Close"), rt::makeAttr(0, 1));
    EXPECT_EQ(itemAttr(*s, "Move"), rt::makeAttr(7, 4));
    EXPECT_EQ(itemAttr(*s, "Size"), rt::makeAttr(9, 1));
    EXPECT_EQ(s->cell(close.row, close.col).attr, rt::makeAttr(15, 1));
    EXPECT_EQ(s->cell(move.row, move.col).attr, rt::makeAttr(15, 4));
}

TEST(WindowMenu, SizeAndMaximizeCannotBeChosen) {
    TestFormScript script;
    auto s = testing_support::startTestForm(script);
    openByKeys(*s);
    const auto size = findText(*s, "Size"), maximize = findText(*s, "Maximize");
    s->type('s');
    s->type('x');
    s->click(size.row, size.col + 1);
    s->click(maximize.row, maximize.col + 1);
    EXPECT_TRUE(menuOpen(*s)) << "nothing was chosen";
    s->key(rt::keyEscape);
    s->key(rt::keyRight);
    s->key(rt::keyDown);
    const auto st = formState(*s);
    EXPECT_EQ(st.height, 10);
    EXPECT_EQ(st.width, 40);
    EXPECT_EQ(st.left, 10);
    EXPECT_EQ(st.top, 5);
}

TEST(WindowMenu, ClosesWithoutACommand) {
    struct Case {
        const char* name;
        std::function<void(rt::HeadlessSession&)> act;
    };
    const Case cases[] = {
        {"Esc", [](rt::HeadlessSession& s) { s.key(rt::keyEscape); }},
        {"Alt+Space again", [](rt::HeadlessSession& s) { s.key(rt::keySpace, rt::shiftAlt, ' '); }},
        {"Alt alone", [](rt::HeadlessSession& s) { s.key(18, rt::shiftAlt); }},
        {"click on the check box outside", [](rt::HeadlessSession& s) { s.click(11, 36); }},
        {"click on the control box", [](rt::HeadlessSession& s) { s.click(5, 11); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFormScript script;
        auto s = testing_support::startTestForm(script);
        ASSERT_EQ(s->cell(11, 36).ch, ' ') << "the check box is clear";
        s->click(5, 11);
        ASSERT_TRUE(menuOpen(*s));
        c.act(*s);
        EXPECT_FALSE(menuOpen(*s));
        EXPECT_EQ(script.unloads, 0);
        EXPECT_EQ(s->cell(11, 36).ch, ' ') << "the click that closes the menu goes no further";
        EXPECT_EQ(s->cell(5, 10).ch, 218) << "the form is unchanged";
    }
}

TEST(WindowMenu, EveryCloseCommandRaisesUnloadAndCancelKeepsTheForm) {
    struct Case {
        const char* name;
        std::function<void(rt::HeadlessSession&)> act;
    };
    auto chooseClose = [](rt::HeadlessSession& s) {
        const auto close = findText(s, "Close");
        s.click(close.row, close.col + 1);
    };
    const Case cases[] = {
        {"Alt+Space, C", [](rt::HeadlessSession& s) { s.key(rt::keySpace, rt::shiftAlt, ' '), s.type('c'); }},
        {"Alt+-, C", [](rt::HeadlessSession& s) { s.key(189, rt::shiftAlt, '-'), s.type('c'); }},
        {"Alt+Space, Up, Enter",
         [](rt::HeadlessSession& s) { s.key(rt::keySpace, rt::shiftAlt, ' '), s.key(rt::keyUp), s.key(rt::keyEnter); }},
        {"control box, click Close", [&](rt::HeadlessSession& s) { s.click(5, 11), chooseClose(s); }},
        {"drag from the control box to Close",
         [](rt::HeadlessSession& s) {
             s.press(5, 11);
             const auto close = findText(s, "Close");
             s.drag(close.row, close.col);
             s.release(close.row, close.col);
         }},
        {"Ctrl+F4", [](rt::HeadlessSession& s) { s.key(rt::keyF4, rt::shiftCtrl); }},
        {"Alt+F4", [](rt::HeadlessSession& s) { s.key(rt::keyF4, rt::shiftAlt); }},
        {"Ctrl+C", [](rt::HeadlessSession& s) { s.key('C', rt::shiftCtrl); }},
        {"Ctrl+F4 with the menu open",
         [](rt::HeadlessSession& s) { s.key(rt::keySpace, rt::shiftAlt, ' '), s.key(rt::keyF4, rt::shiftCtrl); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFormScript script;
        script.cancel = -1;
        auto s = testing_support::startTestForm(script);
        c.act(*s);
        EXPECT_EQ(script.unloads, 1);
        const auto st = formState(*s);
        EXPECT_TRUE(st.loaded && st.visible);
        EXPECT_FALSE(menuOpen(*s));
        EXPECT_EQ(s->cell(5, 10).ch, 218) << "still drawn";

        script.cancel = 0;
        c.act(*s);
        EXPECT_EQ(script.unloads, 2);
        EXPECT_TRUE(s->finished());
        EXPECT_EQ(s->exitCode(), 0);
    }
}

TEST(WindowMenu, HuebenchOffersMoveMinimizeAndClose) {
    testing_support::TempCwd cwd;
    auto s = testing_support::startHuebench();
    openByKeys(*s);
    ASSERT_TRUE(menuOpen(*s));
    for (const char* item : {"Restore", "Size", "Maximize"}) EXPECT_EQ(itemAttr(*s, item), kDisabled) << item;
    EXPECT_EQ(itemAttr(*s, "Move"), kLit);
    for (const char* item : {"Minimize", "Close"}) EXPECT_EQ(itemAttr(*s, item), kItem) << item;
}

}  // namespace

// A close request from outside (a signal) closes any open drop-down list on
// its way to Unload; when Unload cancels, the list must still open again.
TEST(WindowClose, ACancelledCloseLeavesADropDownListUsable) {
    TestFormScript script;
    script.cancel = -1;
    script.setUp = [](rt::Form& f) {
        auto combo = std::make_unique<rt::ComboBox>("cboPick");
        combo->setBounds(7, 24, 1, 12);  // screen row 13, columns 35..46
        combo->setTabStop(true);
        rt::ComboBox& c = f.add(std::move(combo));
        for (const char* e : {"Alpha", "Beta"}) c.AddEntry(e);
    };
    auto s = testing_support::startTestForm(script);
    s->click(13, 40);
    ASSERT_TRUE(findText(*s, "Beta").found()) << "the list is open";
    s->send(rt::CloseEvent{});
    EXPECT_EQ(script.unloads, 1);
    EXPECT_FALSE(findText(*s, "Beta").found());
    s->click(13, 40);
    EXPECT_TRUE(findText(*s, "Beta").found()) << "the list opens again";
}
