// The report of a run-time error that no trap catches: a message box under
// the program's caption, then the end with an error code and one line.
#include <gtest/gtest.h>

#include "support/window_test_form.h"

namespace {

using testing_support::findText;
using testing_support::TestFormScript;

// The row of the box's title (a second " Test " below the dialog's own).
int boxTitleRow(const rt::HeadlessSession& s) {
    for (int r = 6; r < s.rows(); ++r)
        if (s.screen().rowText(r).find(" Test ") != std::string::npos) return r;
    return -1;
}

TEST(UntrappedError, IsShownUnderTheProgramCaptionThenEndsTheProgram) {
    struct Case {
        const char* name;
        std::function<void(rt::HeadlessSession&)> dismiss;
    };
    const Case cases[] = {
        {"Enter", [](rt::HeadlessSession& s) { s.key(rt::keyEnter); }},
        {"Esc", [](rt::HeadlessSession& s) { s.key(rt::keyEscape); }},
        {"click OK",
         [](rt::HeadlessSession& s) {
             const auto ok = findText(s, "OK");
             s.click(ok.row, ok.col);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFormScript script;
        script.onGo = [] { rt::raiseError(rt::errInvalidPropertyValue); };
        auto s = testing_support::startTestForm(script);
        s->alt('G');
        ASSERT_FALSE(s->finished());
        const auto text = findText(*s, "Invalid property value");
        ASSERT_TRUE(text.found());
        EXPECT_EQ(boxTitleRow(*s), text.row - 2);
        EXPECT_TRUE(findText(*s, "OK").found());
        EXPECT_FALSE(findText(*s, "Cancel").found()) << "style 0: OK alone";
        c.dismiss(*s);
        EXPECT_TRUE(s->finished());
        EXPECT_NE(s->exitCode(), 0);
        EXPECT_EQ(s->errorLine(), "Run-time error 380: Invalid property value");
        EXPECT_EQ(script.unloads, 0) << "the end does not ask the program";
    }
}

TEST(UntrappedError, WithoutAScreenTheLineIsReportedAndTheProgramEndsAtOnce) {
    TestFormScript script;
    script.onGo = [] { rt::raiseError(rt::errBadFileNameOrNumber); };
    auto s = testing_support::startTestForm(script);
    s->call([](rt::Runtime& rt) { rt.reportsOnScreen = false; });
    s->alt('G');
    EXPECT_TRUE(s->finished());
    EXPECT_NE(s->exitCode(), 0);
    EXPECT_EQ(s->errorLine(), "Run-time error 52: Bad file name or number");
}

TEST(UntrappedError, IsReportedFromLoadAndWhileTheFormsAreHidden) {
    struct Case {
        const char* name;
        bool inLoad;
    };
    for (const Case c : {Case{"in Load", true}, Case{"forms hidden", false}}) {
        SCOPED_TRACE(c.name);
        TestFormScript script;
        auto fail = [] {
            rt::HideForms();
            rt::raiseError(rt::errInputPastEndOfFile);
        };
        if (c.inLoad) script.onLoad = fail;
        else script.onGo = fail;
        auto s = testing_support::startTestForm(script);
        if (!c.inLoad) s->alt('G');
        ASSERT_FALSE(s->finished());
        const auto text = findText(*s, "Input past end of file");
        ASSERT_TRUE(text.found());
        EXPECT_NE(s->screen().rowText(text.row - 2).find(" Test "), std::string::npos)
            << "the caption is known before Load runs";
        s->key(rt::keyEnter);
        EXPECT_TRUE(s->finished());
        EXPECT_EQ(s->errorLine(), "Run-time error 62: Input past end of file");
    }
}

TEST(UntrappedError, RaisedInUnloadFromTheWindowMenu) {
    TestFormScript script;
    script.setUp = [](rt::Form& f) { f.onUnload = [](int16_t&) { rt::raiseError(rt::errInvalidPropertyValue); }; };
    auto s = testing_support::startTestForm(script);
    s->key(rt::keySpace, rt::shiftAlt, ' ');
    s->type('c');
    ASSERT_TRUE(findText(*s, "Invalid property value").found());
    EXPECT_FALSE(findText(*s, "Ctrl+F4").found()) << "the menu is closed";
    s->key(rt::keyEnter);
    EXPECT_TRUE(s->finished());
    EXPECT_NE(s->exitCode(), 0);
}

}  // namespace
