// The headless driver when the program stops answering, and the screen the
// tests' main shows under a failed check.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "rt/design.h"
#include "rt/internal/headless.h"
#include "rt/program.h"
#include "rt/internal/runtime.h"
#include "support/design_builder.h"
#include "support/screen_dump_on_failure.h"

namespace {

using namespace std::chrono_literals;

// A form whose Go button's Click runs until `release` is set.
std::unique_ptr<rt::Form> stuckForm(std::atomic<bool>& release) {
    rt::FormDesign d = testing_support::formDesign("Stuck", 5, 10, 8, 30);
    d.controls.push_back(testing_support::controlDesign(rt::ControlKind::CommandButton, "cmdGo", 1, 2, 3, 10, "&Go"));
    auto form = rt::createForm(d);
    form->control<rt::CommandButton>("cmdGo").onClick = [&release](int16_t&) {
        while (!release.load()) std::this_thread::yield();
    };
    return form;
}

TEST(HeadlessDeadline, AProgramThatStopsAnsweringFailsTheCallWithTheLastScreen) {
    std::atomic<bool> release{false};
    rt::HeadlessSession s([&] { rt::Start([&] { return stuckForm(release); }); }, 25, 100ms);
    try {
        s.alt('G');
        ADD_FAILURE() << "the call came back while the program was busy";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("did not wait for input within 0.1 s"), std::string::npos) << what;
        EXPECT_NE(what.find(s.rowText(5)), std::string::npos) << "the title bar\n" << what;
    }
    release = true;  // the session then ends as usual
}

TEST(HeadlessDeadlineDeathTest, AProgramThatNeverEndsEndsTheProcessWithTheLastScreen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> never{false};
            rt::HeadlessSession s([&] { rt::Start([&] { return stuckForm(never); }); }, 25, 100ms);
            try {
                s.alt('G');
            } catch (const std::runtime_error&) {
            }
        },
        testing::ExitedWithCode(1), "did not end within 0.1 s of being stopped.*Stuck");
}

TEST(ScreenDumpOnFailure, ShowsEachLiveScreenUnderAFailureAndOnlyOnceWhileItStaysTheSame) {
    using testing::TestPartResult;
    const TestPartResult failure(TestPartResult::kNonFatalFailure, __FILE__, __LINE__, "a check");
    const TestPartResult success(TestPartResult::kSuccess, __FILE__, __LINE__, "");
    std::ostringstream out;
    testing_support::ScreenDumpOnFailure listener(out);
    {
        std::atomic<bool> unused{true};
        rt::HeadlessSession s([&] { rt::Start([&] { return stuckForm(unused); }); });
        listener.OnTestPartResult(success);
        EXPECT_EQ(out.str(), "");
        listener.OnTestPartResult(failure);
        EXPECT_NE(out.str().find(s.dump()), std::string::npos) << out.str();
        out.str("");
        listener.OnTestPartResult(failure);
        EXPECT_EQ(out.str(), "The screen is as shown above.\n");
        out.str("");
    }
    listener.OnTestPartResult(failure);
    EXPECT_EQ(out.str(), "") << "no session, no screen";
}

}  // namespace
