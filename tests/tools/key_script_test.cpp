#include <gtest/gtest.h>

#include "rt/screen.h"
#include "tools/key_script.h"
#include "tools/svg_screen.h"

namespace {

TEST(KeyScript, KeysModifiersAndMouse) {
    const auto events = tools::parseKeyScript("Tab S-Tab A-w C-c x F4 A-F4 Space click:3,7 wheelup:1,2");
    const std::vector<rt::InputEvent> expected = {
        rt::KeyEvent{rt::keyTab, 0, 0},
        rt::KeyEvent{rt::keyTab, rt::shiftShift, 0},
        rt::KeyEvent{'W', rt::shiftAlt, 0},
        rt::KeyEvent{'C', rt::shiftCtrl, 0},
        rt::KeyEvent{'X', 0, 'x'},
        rt::KeyEvent{rt::keyF4, 0, 0},
        rt::KeyEvent{rt::keyF4, rt::shiftAlt, 0},
        rt::KeyEvent{rt::keySpace, 0, ' '},
        rt::MouseEvent{rt::MouseAction::Press, rt::MouseButton::Left, 3, 7, 0},
        rt::MouseEvent{rt::MouseAction::Release, rt::MouseButton::Left, 3, 7, 0},
        rt::MouseEvent{rt::MouseAction::WheelUp, rt::MouseButton::None, 1, 2, 0},
    };
    EXPECT_EQ(events, expected);
}

TEST(KeyScript, RefusesWhatItCannotRead) {
    for (const char* bad : {"Nope", "Q-x", "click:1", "click:a,b", "hover:1,2"})
        EXPECT_THROW(tools::parseKeyScript(bad), tools::ScriptError) << bad;
}

TEST(SvgScreen, EachCellInItsColours) {
    rt::TextScreen s(80, 25);
    s.fill(0, 0, 25, 80, ' ', rt::makeAttr(7, 0));
    s.putText(2, 3, "A<B", rt::makeAttr(14, 1));
    const std::string svg = tools::screenToSvg(s);
    EXPECT_NE(svg.find("fill=\"#0000AA\""), std::string::npos);  // blue background run
    EXPECT_NE(svg.find(">A&lt;B</text>"), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#FFFF55\""), std::string::npos);  // yellow text
}

}  // namespace
