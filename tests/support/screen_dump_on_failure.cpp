#include "support/screen_dump_on_failure.h"

#include <vector>

#include "rt/internal/headless.h"

namespace testing_support {

void ScreenDumpOnFailure::OnTestPartResult(const testing::TestPartResult& result) {
    if (!result.failed()) return;
    std::vector<std::string> screens;
    rt::HeadlessSession::forEachLive([&](const rt::HeadlessSession& s) { screens.push_back(s.dump()); });
    if (screens.empty()) return;
    std::string shown;
    for (size_t i = 0; i < screens.size(); ++i) {
        shown += screens.size() == 1 ? std::string("The screen")
                                     : "Screen " + std::to_string(i + 1) + " of " + std::to_string(screens.size());
        shown += " (attributes under each row):\n" + screens[i];
    }
    if (shown == lastShown_)
        out_ << "The screen is as shown above.\n";
    else
        out_ << shown;
    out_.flush();
    lastShown_ = shown;
}

}  // namespace testing_support
