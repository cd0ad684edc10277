// Minimizing a window to an icon on the desktop and bringing it back.
#include <gtest/gtest.h>

#include "support/window_test_form.h"

namespace {

using testing_support::findText;
using testing_support::formState;
using testing_support::TestFormScript;

constexpr int kMinimizeButton = 10 + 40 - 2;  // on the title row of the test form

void openMenu(rt::HeadlessSession& s) { s.key(rt::keySpace, rt::shiftAlt, ' '); }

uint8_t itemAttr(const rt::HeadlessSession& s, const std::string& item) {
    const auto pos = findText(s, item);
    return pos.found() ? s.cell(pos.row, pos.col + static_cast<int>(item.size()) - 1).attr : 0;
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
