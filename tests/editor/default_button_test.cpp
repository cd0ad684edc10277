// Enter is OK's wherever the focus is in the dialog; Space presses the
// focused button; an open list, the window menu and the save question keep
// Enter for themselves.
#include <gtest/gtest.h>

#include "program_driver.h"

namespace {

using namespace editor_tests;
using testing_support::startHuebench;
using testing_support::TempCwd;

bool settingsSaved() { return std::ifstream("Huebench.INI").good(); }

void tabTo(rt::HeadlessSession& s, const std::string& name) {
    for (int i = 0; i < 60 && focusedName(s) != name; ++i) s.key(rt::keyTab);
    ASSERT_EQ(focusedName(s), name);
}

TEST(EnterAndSpace, OnEachControlEnterSavesAndSpacePressesTheFocusedButton) {
    enum class Outcome { Saved, Cancelled, StaysOpen };
    struct Case {
        const char* focus;
        int16_t key;
        Outcome outcome;
    };
    const Case cases[] = {
        {"lstColorElement", rt::keyEnter, Outcome::Saved},   {"picFColor(15)", rt::keyEnter, Outcome::Saved},
        {"chkShadow", rt::keyEnter, Outcome::Saved},         {"cboWallpaper", rt::keyEnter, Outcome::Saved},
        {"cmdOK", rt::keyEnter, Outcome::Saved},             {"cmdCancel", rt::keyEnter, Outcome::Saved},
        {"cmdDefault", rt::keyEnter, Outcome::Saved},        {"cmdOK", rt::keySpace, Outcome::Saved},
        {"cmdCancel", rt::keySpace, Outcome::Cancelled},     {"cmdDefault", rt::keySpace, Outcome::StaysOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + (c.key == rt::keyEnter ? " Enter" : " Space"));
        TempCwd cwd;
        auto s = startHuebench();
        tabTo(*s, c.focus);
        if (c.key == rt::keySpace) s->type(' ');
        else s->key(rt::keyEnter);
        EXPECT_EQ(s->finished(), c.outcome != Outcome::StaysOpen);
        EXPECT_EQ(settingsSaved(), c.outcome == Outcome::Saved);
        if (c.outcome == Outcome::StaysOpen) {
            EXPECT_EQ(settingsChanged(*s), -1) << "Default was pressed";
        }
    }
}

TEST(EnterAndSpace, TheOpenListTheWindowMenuAndTheSaveQuestionKeepEnterForThemselves) {
    TempCwd cwd;
    auto s = startHuebench();
    s->alt('W');
    s->key(rt::keyF4);
    s->key(rt::keyDown);
    s->key(rt::keyEnter);  // picks "Shading 1" and closes the list
    ASSERT_FALSE(s->finished());
    inspect(*s, [](editor::Huebench& m, rt::Runtime&) { EXPECT_EQ(m.cboWallpaper.selectedIndex(), 1); });

    s->key(rt::keySpace, rt::shiftAlt);
    ASSERT_TRUE(shows(*s, "Minimize"));
    s->key(rt::keyEnter);  // the highlighted command, Move
    s->key(rt::keyEnter);  // keeps the place
    ASSERT_FALSE(s->finished());
    EXPECT_FALSE(shows(*s, "Minimize"));

    s->key(rt::keyF4, rt::shiftCtrl);  // the wallpaper was an edit: the question
    ASSERT_TRUE(showsMessage(*s, "Save current settings in HUEBENCH.INI file?"));
    s->key(rt::keyRight);
    s->key(rt::keyEnter);  // No, where the focus went
    ASSERT_TRUE(s->finished());
    EXPECT_FALSE(settingsSaved());
}

}  // namespace
