// What the tests of the real terminal on a pty share: the plain capabilities
// they run with, a frame to show, the next event as text, and the check of
// the modes a terminal is left in.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "event_text.h"
#include "rt/cp437.h"
#include "rt/internal/terminal.h"
#include "rt/screen.h"
#include "support/vt_model.h"

namespace testing_support {

inline const rt::term::Capabilities kCaps{rt::term::ColourMode::Ansi16, false, true};
inline const std::string kLeftAltScreen = "\x1b[?1049l";

inline rt::TextScreen sampleFrame(int rows = 25) {
    rt::TextScreen s(rt::kScreenColumns, rows);
    s.fill(0, 0, rows, rt::kScreenColumns, rt::cp437::kLightShade, rt::makeAttr(7, 1));
    s.putText(3, 10, "Huebench", rt::makeAttr(15, 0));
    return s;
}

inline std::string eventText(rt::term::Terminal& t) {
    auto ev = t.waitEvent();
    return ev ? describe(*ev) : "end of input";
}

// Every mode we set is off again, and the cursor shows.
inline void expectAllModesRestored(const std::string& output) {
    VtModel vt(25, 80);
    vt.feed(output);
    for (int mode : {1049, 1000, 1002, 1006, 2004, 2026}) EXPECT_FALSE(vt.privateMode(mode)) << mode;
    EXPECT_TRUE(vt.cursorVisible());
}

}  // namespace testing_support
