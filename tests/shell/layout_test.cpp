// The form as designed: sizes, places, tab order and what the runtime draws
// from the design alone, before any event procedure runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "rt/cp437.h"
#include "rt/design.h"
#include "rt/internal/runtime.h"
#include "shell/form_design.h"
#include "support/null_device.h"

namespace {

using rt::ControlKind;

struct Placed {
    std::string name;
    int16_t index;
    std::string container;
    rt::Rect rect;  // in the form's interior
};

std::vector<Placed> placedControls() {
    const auto& d = shell::frmHuebenchDesign();
    std::map<std::string, rt::Rect> frames;
    std::vector<Placed> out;
    for (const auto& c : d.controls) {
        rt::Rect r{c.top, c.left, c.height, c.width};
        if (!c.container.empty()) {
            const rt::Rect& f = frames.at(c.container);
            r.top += f.top + 1;
            r.left += f.left + 1;
        }
        if (c.kind == ControlKind::Frame) frames[c.name] = r;
        out.push_back({c.name, c.index, c.container, r});
    }
    return out;
}

TEST(FormDesign, WindowAndEveryControlFitTheInteriorWithoutOverlaps) {
    const auto& d = shell::frmHuebenchDesign();
    EXPECT_EQ(d.height, 17);
    EXPECT_EQ(d.width, 60);
    EXPECT_EQ(d.controls.size(), 14u - 2u + 32u);
    const rt::Rect interior{0, 0, 15, 58};
    const auto placed = placedControls();
    for (const auto& p : placed)
        EXPECT_EQ(p.rect.intersect(interior), p.rect) << p.name << "(" << p.index << ") leaves the interior";
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const auto& a = placed[i];
            const auto& b = placed[j];
            if (b.container == a.name || a.container == b.name) continue;  // a swatch in its frame
            const rt::Rect o = a.rect.intersect(b.rect);
            EXPECT_TRUE(o.height == 0 || o.width == 0) << a.name << a.index << " overlaps " << b.name << b.index;
        }
}

TEST(FormDesign, SwatchesFillTheirFramesInTwoRowsOfEight) {
    const auto& d = shell::frmHuebenchDesign();
    for (const char* array : {"picFColor", "picBColor"}) {
        std::set<std::pair<int, int>> cells;
        for (const auto& c : d.controls) {
            if (c.name != array) continue;
            EXPECT_EQ(c.backColor, c.index);
            for (int r = 0; r < c.height; ++r)
                for (int col = 0; col < c.width; ++col) cells.insert({c.top + r, c.left + col});
            if (c.index == 9) {
                EXPECT_EQ(c.top, 2);
                EXPECT_EQ(c.left, 2);
            }
        }
        EXPECT_EQ(cells.size(), 16u * 4u) << array;
        EXPECT_EQ(cells.begin()->first, 0);
        EXPECT_EQ(cells.rbegin()->first, 3);
        EXPECT_EQ(cells.rbegin()->second, 15);
    }
    // White marks on the dark swatches only.
    std::vector<int16_t> fore;
    for (const auto& c : d.controls)
        if (c.name == "picFColor") fore.push_back(c.foreColor);
    EXPECT_EQ(fore, (std::vector<int16_t>{15, 15, 0, 0, 0, 0, 15, 0, 15, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(FormDesign, TabPositionsRunWithoutGaps) {
    std::vector<int> tabs;
    for (const auto& c : shell::frmHuebenchDesign().controls) tabs.push_back(c.tabIndex);
    std::sort(tabs.begin(), tabs.end());
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) EXPECT_EQ(tabs[static_cast<size_t>(i)], i);
}

class DesignedForm : public ::testing::Test {
protected:
    testing_support::RuntimeFixture fx;
    rt::Form* form = nullptr;
    void SetUp() override {
        form = &fx.runtime.load(rt::createForm(shell::frmHuebenchDesign()));
        form->setVisible(true);
    }
    template <class T>
    T& get(const char* name, int16_t index = -1) {
        return form->control<T>(name, index);
    }
};

TEST_F(DesignedForm, TabVisitsTheDesignedStopsAndSkipsUnmarkedSwatches) {
    std::vector<std::string> visited;
    rt::Control* c = form->focused();
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 8; ++i) {
        visited.push_back(c->name());
        form->key(rt::KeyEvent{rt::keyTab, 0, 0});
        c = form->focused();
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"lstColorElement", "chkThreeD", "chkShadow", "cboWallpaper",
                                                 "cmdOK", "cmdCancel", "cmdDefault", "lstColorElement"}));
    form->key(rt::KeyEvent{rt::keyTab, rt::shiftShift, 0});
    form->key(rt::KeyEvent{rt::keyTab, rt::shiftShift, 0});
    EXPECT_EQ(form->focused()->name(), "cmdDefault");
}

TEST_F(DesignedForm, EnterClicksOkWhereverTheFocusIsAndSpaceTheFocusedButton) {
    std::map<std::string, int> clicks;
    for (const char* name : {"cmdOK", "cmdCancel", "cmdDefault"})
        get<rt::CommandButton>(name).onClick = [&clicks, name](int16_t&) { ++clicks[name]; };
    int swatchKeys = 0;
    auto& swatch = get<rt::PictureBox>("picFColor", 3);
    swatch.onKeyDown = [&](int16_t&, int16_t&, int16_t&) { ++swatchKeys; };
    const rt::KeyEvent enter{rt::keyEnter, 0, 0}, space{rt::keySpace, 0, ' '};
    struct Case {
        rt::Control* focus;
        rt::KeyEvent key;
        std::map<std::string, int> clicked;
    };
    const Case cases[] = {
        {&swatch, enter, {{"cmdOK", 1}}},
        {&get<rt::ListBox>("lstColorElement"), enter, {{"cmdOK", 1}}},
        {&get<rt::CheckBox>("chkShadow"), enter, {{"cmdOK", 1}}},
        {&get<rt::ComboBox>("cboWallpaper"), enter, {{"cmdOK", 1}}},
        {&get<rt::CommandButton>("cmdOK"), enter, {{"cmdOK", 1}}},
        {&get<rt::CommandButton>("cmdCancel"), enter, {{"cmdOK", 1}}},
        {&get<rt::CommandButton>("cmdDefault"), enter, {{"cmdOK", 1}}},
        {&get<rt::CommandButton>("cmdOK"), space, {{"cmdOK", 1}}},
        {&get<rt::CommandButton>("cmdCancel"), space, {{"cmdCancel", 1}}},
        {&get<rt::CommandButton>("cmdDefault"), space, {{"cmdDefault", 1}}},
        {&get<rt::CommandButton>("cmdCancel"), {rt::keyEnter, rt::shiftShift, 0}, {}},
        {&get<rt::CommandButton>("cmdDefault"), {rt::keyEnter, rt::shiftCtrl, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus->name() + (c.key.code == rt::keySpace ? " Space" : " Enter") +
                     (c.key.shift ? " with a modifier" : ""));
        clicks.clear();
        c.focus->SetFocus();
        form->key(c.key);
        EXPECT_EQ(clicks, c.clicked);
        EXPECT_EQ(form->focused(), c.focus);
    }
    EXPECT_EQ(swatchKeys, 0) << "Enter is the default button's before the swatch sees it";
    swatch.SetFocus();
    form->key(rt::KeyEvent{rt::keyEscape, 0, 0});  // no cancel button: the swatch gets Esc
    EXPECT_EQ(swatchKeys, 1);
}

TEST_F(DesignedForm, TheDoubleFrameStaysOnOkAndTheFocusMarkGoesWithTheFocus) {
    // The screen is composed afresh each time it is asked for.
    auto corner = [&](const char* name) {
        const rt::Rect r = form->controlRect(get<rt::CommandButton>(name));
        return fx.runtime.composedScreen().at(r.top, r.left).ch;
    };
    auto marked = [&](const char* name) {
        const rt::Rect r = form->controlRect(get<rt::CommandButton>(name));
        for (int c = r.left; c < r.right(); ++c)
            if (fx.runtime.composedScreen().at(r.top + 1, c).ch == rt::cp437::kTriangleRight) return true;
        return false;
    };
    for (const char* focus : {"cmdOK", "cmdCancel", "cmdDefault"}) {
        SCOPED_TRACE(focus);
        get<rt::CommandButton>(focus).SetFocus();
        EXPECT_EQ(corner("cmdOK"), rt::cp437::kDoubleTopLeft);
        for (const char* other : {"cmdCancel", "cmdDefault"}) EXPECT_EQ(corner(other), rt::cp437::kTopLeft) << other;
        for (const char* button : {"cmdOK", "cmdCancel", "cmdDefault"})
            EXPECT_EQ(marked(button), std::string(button) == focus) << button;
    }
}

TEST_F(DesignedForm, AccessKeysFocusClickAndToggle) {
    int defaults = 0;
    get<rt::CommandButton>("cmdDefault").onClick = [&](int16_t&) { ++defaults; };
    auto& three = get<rt::CheckBox>("chkThreeD");
    auto alt = [&](char c) { form->key(rt::KeyEvent{static_cast<int16_t>(c), rt::shiftAlt, 0}); };
    alt('T');
    EXPECT_EQ(three.value(), 1);
    EXPECT_EQ(form->focused(), &three);
    alt('D');
    EXPECT_EQ(defaults, 1);
    alt('E');  // a label's key goes to the next control that takes the focus
    EXPECT_EQ(form->focused()->name(), "lstColorElement");
    alt('W');
    EXPECT_EQ(form->focused()->name(), "cboWallpaper");
    // A frame's key goes to its marked swatch, the one that is a tab stop.
    get<rt::PictureBox>("picFColor", 6).setTabStop(true);
    alt('F');
    EXPECT_EQ(form->focused(), &get<rt::PictureBox>("picFColor", 6));
}

TEST_F(DesignedForm, CaptionsShowAccessKeysInTheirColour) {
    const rt::TextScreen& s = fx.runtime.composedScreen();
    const rt::Rect fr = form->controlRect(get<rt::Frame>("fraBC"));
    std::string text;
    for (int i = 0; i < 9; ++i) text.push_back(static_cast<char>(s.at(fr.top, fr.left + 1 + i).ch));
    EXPECT_EQ(text, "BackColor");
    EXPECT_EQ(s.at(fr.top, fr.left + 1).attr, rt::makeAttr(15, 7));  // entry 0 on the frame's back colour
    EXPECT_EQ(s.at(fr.top, fr.left + 2).attr, rt::makeAttr(0, 7));
    fx.runtime.appearance().write(rt::AccessKeyFore, 4);
    EXPECT_EQ(fx.runtime.composedScreen().at(fr.top, fr.left + 1).attr, rt::makeAttr(4, 7));
}

TEST_F(DesignedForm, SampleCaptionCentredOnItsMiddleRow) {
    const rt::Rect r = form->controlRect(get<rt::Label>("lblSample"));
    const rt::TextScreen& s = fx.runtime.composedScreen();
    std::string middle;
    for (int c = r.left + 1; c < r.right() - 1; ++c) middle.push_back(static_cast<char>(s.at(r.top + 1, c).ch));
    EXPECT_EQ(middle, "       Sample        ");
    EXPECT_EQ(s.at(r.top, r.left).ch, rt::cp437::kTopLeft);
}

}  // namespace
