// Minimizing a window to an icon on the desktop and bringing it back.
#include <gtest/gtest.h>

#include "support/window_test_form.h"

namespace {

using testing_support::findText;
using testing_support::formState;
using testing_support::TestFormScript;

constexpr int kMinimizeButton = 10 + 40 - 2;  // on the title row of the test form

void openMenu(rt::HeadlessSession& s) { s.key(rt::keySpace, rt::shiftAlt, ' '); }

rt::Attr itemAttr(const rt::HeadlessSession& s, const std::string& item) {
    const auto pos = findText(s, item);
    return pos.found() ? s.cell(pos.row, pos.col + static_cast<int>(item.size()) - 1).attr : rt::Attr{0, 0};
}

// The caption under the icon, on the bottom row.
bool iconShown(const rt::HeadlessSession& s) {
    return s.screen().rowText(s.rows() - 1).find(" Test ") != std::string::npos;
}

struct Way {
    const char* name;
    std::function<void(rt::HeadlessSession&)> act;
};

const Way kMinimize[] = {
    {"minimize button", [](rt::HeadlessSession& s) { s.click(5, kMinimizeButton); }},
    {"menu Minimize", [](rt::HeadlessSession& s) { openMenu(s), s.type('n'); }},
};

const Way kRestore[] = {
    {"Enter", [](rt::HeadlessSession& s) { s.key(rt::keyEnter); }},
    {"menu Restore", [](rt::HeadlessSession& s) { openMenu(s), s.type('r'); }},
    {"double click",
     [](rt::HeadlessSession& s) {
         const auto caption = findText(s, " Test ");
         s.click(caption.row, caption.col + 2);
         s.click(caption.row, caption.col + 2);
     }},
};

TEST(WindowMinimize, TheIconTakesThePlaceOfTheWindowAndRestoreBringsItBack) {
    for (const Way& minimize : kMinimize)
        for (const Way& restore : kRestore) {
            SCOPED_TRACE(std::string(minimize.name) + ", then " + restore.name);
            TestFormScript script;
            auto s = testing_support::startTestForm(script);
            s->key(rt::keyTab);  // the focus on the check box
            ASSERT_EQ(formState(*s).focused, "chkOpt");
            minimize.act(*s);

            auto st = formState(*s);
            EXPECT_TRUE(st.minimized && st.loaded && st.visible);
            EXPECT_EQ(s->cell(5, 10).ch, 176) << "off the screen";
            EXPECT_TRUE(iconShown(*s));
            EXPECT_FALSE(s->cursor().visible);

            restore.act(*s);
            st = formState(*s);
            EXPECT_FALSE(st.minimized);
            EXPECT_EQ(st.top, 5);
            EXPECT_EQ(st.left, 10);
            EXPECT_EQ(st.focused, "chkOpt") << "the focus it had";
            EXPECT_EQ(s->cell(5, 10).ch, 218);
            EXPECT_FALSE(iconShown(*s));
            EXPECT_EQ(script.unloads, 0);
        }
}

TEST(WindowMinimize, TheIconsMenuOffersRestoreAndTheFormTakesNoKeys) {
    TestFormScript script;
    auto s = testing_support::startTestForm(script);
    s->click(5, kMinimizeButton);
    s->alt('G');
    s->key(rt::keySpace);
    s->click(8, 15);  // where the Go button stood
    EXPECT_EQ(script.goClicks, 0);
    openMenu(*s);
    const auto restore = findText(*s, "Restore");
    ASSERT_TRUE(restore.found());
    EXPECT_LT(restore.row, s->rows() - 4) << "the menu opens above the icon";
    EXPECT_EQ(itemAttr(*s, "Restore"), rt::makeAttr(7, 0)) << "available and lit";
    EXPECT_EQ(itemAttr(*s, "Minimize"), rt::makeAttr(8, 7));
    EXPECT_EQ(itemAttr(*s, "Close"), rt::makeAttr(0, 7));
    s->type('n');
    EXPECT_TRUE(formState(*s).minimized);
}

// The icon's place as its top-left cell: the caption " Test " stands on
// its last row, three columns in.
std::pair<int, int> iconPlace(const rt::HeadlessSession& s) {
    const auto caption = findText(s, " Test ");
    return {caption.row - 3, caption.col - 3};
}

TEST(WindowMinimize, TheIconMovesByTheMenusMoveAndByDraggingAlwaysWhollyOnTheScreen) {
    for (int rows : {25, 50}) {
        SCOPED_TRACE(rows);
        TestFormScript script;
        auto s = testing_support::startTestForm(script, testing_support::testFormDesign(), rows);
        s->click(5, kMinimizeButton);
        const auto slot = iconPlace(*s);
        ASSERT_EQ(slot, std::pair(rows - 4, 0)) << s->dump();

        openMenu(*s);
        EXPECT_EQ(itemAttr(*s, "Move"), rt::makeAttr(0, 7)) << "available\n" << s->dump();
        s->type('m');
        for (int16_t key : {rt::keyUp, rt::keyUp, rt::keyRight}) s->key(key);
        EXPECT_EQ(iconPlace(*s), std::pair(rows - 6, 1)) << "drawn as it moves\n" << s->dump();
        s->key(rt::keyEscape);
        EXPECT_EQ(iconPlace(*s), slot) << "Esc puts it back";

        openMenu(*s);
        s->type('m');
        for (int i = 0; i < 100; ++i) s->key(rt::keyRight);
        s->key(rt::keyEnter);
        EXPECT_EQ(iconPlace(*s), std::pair(rows - 4, 80 - 12)) << s->dump();

        // Dragged by its box, then past the top-left corner.
        const auto [top, left] = iconPlace(*s);
        s->press(top + 1, left + 5);
        s->drag(10, 30);
        EXPECT_EQ(iconPlace(*s), std::pair(9, 25)) << s->dump();
        s->drag(0, 0);
        s->release(0, 0);
        EXPECT_EQ(iconPlace(*s), std::pair(0, 0)) << s->dump();
        EXPECT_TRUE(formState(*s).minimized);

        s->key(rt::keyEnter);
        const auto st = formState(*s);
        EXPECT_FALSE(st.minimized);
        EXPECT_EQ(std::pair(st.top, st.left), std::pair(5, 10)) << "the window keeps its own place";
        s->click(5, kMinimizeButton);
        EXPECT_EQ(iconPlace(*s), slot) << "restoring forgot where the icon was moved\n" << s->dump();
    }
}

TEST(WindowMinimize, CloseFromTheIconGoesThroughUnload) {
    TestFormScript script;
    script.cancel = -1;
    auto s = testing_support::startTestForm(script);
    s->click(5, kMinimizeButton);
    openMenu(*s);
    s->type('c');
    EXPECT_EQ(script.unloads, 1);
    auto st = formState(*s);
    EXPECT_TRUE(st.loaded && st.minimized) << "kept, still an icon";
    s->key(rt::keyF4, rt::shiftCtrl);
    EXPECT_EQ(script.unloads, 2);
    script.cancel = 0;
    openMenu(*s);
    s->type('c');
    EXPECT_TRUE(s->finished());
    EXPECT_EQ(s->exitCode(), 0);
}

}  // namespace
