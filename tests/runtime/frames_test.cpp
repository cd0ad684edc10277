// One frame per action: the screen is shown when the program waits for
// input, and during a long procedure only now and then.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/program_session.h"
#include "support/window_test_form.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TestFormScript;

TEST(Frames, AWallpaperKeyShowsOneFrameWithTheDialogOverThePicture) {
    testing_support::TempCwd cwd;
    auto s = testing_support::startHuebench();
    s->alt('W');
    s->key(rt::keyHome);
    for (int i = 0; i < 4; ++i) s->key(rt::keyDown);  // Dots
    const rt::Rect box = testing_support::controlRect(*s, "cboWallpaper");
    struct Step {
        int16_t key;
        const char* shows;
    };
    for (const Step step : {Step{rt::keyDown, "Logo"}, Step{rt::keyDown, "Bricks"}, Step{rt::keyDown, "Window"},
                            Step{rt::keyUp, "Bricks"}, Step{rt::keyUp, "Logo"}, Step{rt::keyUp, "Dots"}}) {
        SCOPED_TRACE(step.shows);
        const long before = s->presents();
        s->key(step.key);
        EXPECT_EQ(s->presents() - before, 1);
        EXPECT_NE(s->rowText(box.top).find(step.shows), std::string::npos) << s->dump();
    }
}

TEST(Frames, ALongProcedureShowsItsProgressAfterAHundredMillisecondsThenEverySixteenAtMost) {
    TestFormScript script;
    auto now = std::chrono::steady_clock::now();
    std::vector<int> shownAt;  // milliseconds into the procedure
    std::unique_ptr<rt::HeadlessSession> s;
    script.onGo = [&] {
        for (int ms = 5; ms <= 150; ms += 5) {
            now += 5ms;
            const long before = s->presents();  // counted on this thread, which presents
            rt::ProcessEvents();
            if (s->presents() != before) shownAt.push_back(ms);
        }
    };
    s = testing_support::startTestForm(script);
    s->call([&](rt::Runtime& runtime) { runtime.clock = [&now] { return now; }; });
    const long before = s->presents();
    s->alt('G');
    ASSERT_EQ(script.goClicks, 1);
    EXPECT_EQ(shownAt, (std::vector<int>{100, 120, 140}));
    EXPECT_EQ(s->presents() - before, 4) << "and the end result when it waits";
}

}  // namespace
