// Loading, unloading and the end of the program, through the headless driver.
#include <gtest/gtest.h>

#include "rt/design.h"
#include "rt/internal/headless.h"
#include "rt/program.h"
#include "rt/internal/runtime.h"
#include "support/design_builder.h"

namespace {

struct Script {
    int16_t cancel = 0;
    int unloads = 0;
    bool afterUnloadRan = false;
    bool throwInClick = false;
};

std::unique_ptr<rt::Form> makeForm(Script& script) {
    rt::FormDesign d = testing_support::formDesign("Test", 5, 10, 8, 30);
    d.controls.push_back(testing_support::controlDesign(rt::ControlKind::CommandButton, "cmdGo", 1, 2, 3, 10, "&Go"));
    auto form = rt::createForm(d);
    rt::Form* f = form.get();
    form->onUnload = [&script](int16_t& cancel) {
        ++script.unloads;
        cancel = script.cancel;
    };
    form->control<rt::CommandButton>("cmdGo").onClick = [&script, f](int16_t&) {
        if (script.throwInClick) rt::raiseError(rt::errInvalidPropertyValue);
        rt::UnloadForm(*f);
        script.afterUnloadRan = true;  // the procedure runs to its end
    };
    return form;
}

TEST(Lifecycle, CancelInUnloadKeepsTheFormShown) {
    Script script;
    script.cancel = -1;
    rt::HeadlessSession s([&] { rt::Start([&] { return makeForm(script); }); });
    s.key(rt::keyF4, rt::shiftAlt);
    EXPECT_EQ(script.unloads, 1);
    EXPECT_FALSE(s.finished());
    EXPECT_EQ(s.cell(5, 10).ch, 218);
    s.key('C', rt::shiftCtrl);  // Ctrl+C is a close command too
    EXPECT_EQ(script.unloads, 2);
    script.cancel = 0;
    s.key(rt::keyF4, rt::shiftCtrl);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.exitCode(), 0);
}

TEST(Lifecycle, UnloadFromAClickFinishesTheProcedureThenEnds) {
    Script script;
    rt::HeadlessSession s([&] { rt::Start([&] { return makeForm(script); }); });
    s.alt('G');
    EXPECT_TRUE(script.afterUnloadRan);
    EXPECT_EQ(script.unloads, 1);
    EXPECT_TRUE(s.finished());
    EXPECT_EQ(s.exitCode(), 0);
}

TEST(Lifecycle, AnUntrappedErrorIsReportedAndEndsWithAnErrorCode) {
    Script script;
    script.throwInClick = true;
    rt::HeadlessSession s([&] { rt::Start([&] { return makeForm(script); }); });
    s.alt('G');
    ASSERT_FALSE(s.finished());
    bool shown = false;
    for (int r = 0; r < s.rows(); ++r) shown |= s.rowText(r).find("Invalid property value") != std::string::npos;
    EXPECT_TRUE(shown);
    s.key(rt::keyEnter);
    EXPECT_TRUE(s.finished());
    EXPECT_NE(s.exitCode(), 0);
    EXPECT_NE(s.errorLine().find("380"), std::string::npos);
    EXPECT_NE(s.errorLine().find("Invalid property value"), std::string::npos);
}

}  // namespace
