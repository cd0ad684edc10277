// What the composed screen shows of the appearance table: the desktop, the
// snapshot, frames, the shadow and the 3-D look.
#include <gtest/gtest.h>

#include "rt/design.h"
#include "rt/internal/runtime.h"
#include "support/design_builder.h"
#include "support/null_device.h"

namespace {

using testing_support::controlDesign;
using testing_support::formDesign;

class Compose : public ::testing::Test {
protected:
    testing_support::RuntimeFixture fx;
    rt::AppearanceTable& table = fx.runtime.appearance();
    rt::Form& show(const rt::FormDesign& d) {
        rt::Form& f = fx.runtime.load(rt::createForm(d));
        f.setVisible(true);
        return f;
    }
    const rt::Cell& at(int r, int c) { return fx.runtime.composedScreen().at(r, c); }
};

TEST_F(Compose, DesktopFollowsPatternAndColoursUntilASnapshotTakesOver) {
    EXPECT_EQ(at(0, 0), (rt::Cell{176, rt::makeAttr(7, 0)}));
    table.write(rt::DesktopPattern, 254);
    table.write(rt::DesktopBack, 1);
    EXPECT_EQ(at(24, 79), (rt::Cell{254, rt::makeAttr(7, 1)}));

    show(formDesign("A", 5, 5, 6, 20));
    table.write(rt::DesktopPattern, 0);  // the screen, form included, becomes the desktop
    table.write(rt::DesktopFore, 14);
    table.write(rt::DesktopBack, 4);
    EXPECT_EQ(at(0, 0), (rt::Cell{254, rt::makeAttr(7, 1)})) << "entries 5 and 6 have no effect";
    EXPECT_EQ(table.read(rt::DesktopBack), 4);
    table.write(rt::DesktopPattern, 177);
    EXPECT_EQ(at(0, 0), (rt::Cell{177, rt::makeAttr(14, 4)}));
}

// The picture is the screen as it stood at the write, taken before the
// desktop is drawn again: the forms hidden after it, the desktop still shows them.
TEST_F(Compose, ASnapshotHoldsTheFormsAsTheyStoodAtTheWrite) {
    rt::Form& f = show(formDesign("A", 5, 5, 6, 20));
    const rt::Cell title = at(f.top(), f.left());
    table.write(rt::DesktopPattern, 0);
    table.write(rt::TitleBarBack, 4);
    fx.runtime.hideForms();
    EXPECT_EQ(at(f.top(), f.left()), title) << "the form, in the title bar colours it had, is the desktop";
    EXPECT_EQ(at(0, 0), (rt::Cell{176, rt::makeAttr(7, 0)}));
    fx.runtime.showForms();
    EXPECT_EQ(at(f.top(), f.left()).attr, rt::makeAttr(15, 4));
}

TEST_F(Compose, ActiveFrameUsesTitleBarOrActiveBorderColoursOthersTheirOwn) {
    rt::Form& back = show(formDesign("Back", 2, 2, 6, 20));
    back.setBackColor(3);
    back.setForeColor(1);
    rt::Form& popup = show(formDesign("Plain", 12, 30, 5, 20, false));
    EXPECT_EQ(fx.runtime.activeForm(), &popup);
    EXPECT_EQ(at(12, 30).attr, rt::makeAttr(0, 7)) << "Active Border 2 on 1";
    EXPECT_EQ(at(2, 2).attr, rt::makeAttr(1, 3)) << "inactive: its own colours";
    fx.runtime.activate(back);
    EXPECT_EQ(at(2, 2).attr, rt::makeAttr(15, 0)) << "Title Bar 17 on 16";
    table.write(rt::TitleBarBack, 1);
    EXPECT_EQ(at(2, 2).attr, rt::makeAttr(15, 1));
    EXPECT_EQ(at(12, 30).attr, rt::makeAttr(0, 7)) << "inactive popup keeps its own colours";
}

TEST_F(Compose, OnlyTheActiveFormCastsAShadow) {
    show(formDesign("A", 2, 2, 6, 20));
    rt::Form& b = show(formDesign("B", 12, 30, 5, 20));
    const rt::Cell below = at(b.top() + b.height(), b.left() + 5);
    EXPECT_EQ(below.attr, rt::makeAttr(8, 0));
    EXPECT_EQ(below.ch, 176) << "the shadow keeps the character";
    EXPECT_EQ(at(b.top() + 1, b.left() + b.width() + 1).attr, rt::makeAttr(8, 0));
    EXPECT_EQ(at(b.top(), b.left() + b.width()).attr, rt::makeAttr(7, 0)) << "not beside the top row";
    EXPECT_EQ(at(2 + 6, 2 + 5).attr, rt::makeAttr(7, 0)) << "inactive form: no shadow";
    table.write(rt::WindowShadow, 0);
    EXPECT_EQ(at(b.top() + b.height(), b.left() + 5).attr, rt::makeAttr(7, 0));
    table.write(rt::WindowShadow, -1);
    rt::Form& tiny = show(formDesign("T", 20, 60, 1, 10, false));
    EXPECT_EQ(fx.runtime.activeForm(), &tiny);
    EXPECT_EQ(at(21, 62).attr, rt::makeAttr(7, 0)) << "under 2 rows: none";
}

TEST_F(Compose, ButtonsRaisedWithDerivedEdgesOrFlat) {
    rt::FormDesign d = formDesign("A", 2, 2, 10, 30);
    d.controls.push_back(controlDesign(rt::ControlKind::CommandButton, "cmd", 1, 1, 3, 10, "&Go"));
    rt::Form& f = show(d);
    auto& button = f.control<rt::CommandButton>("cmd");
    const rt::Rect r = button.screenRect();
    for (const rt::Colour back : {rt::Colour(0), rt::Colour(1), rt::Colour(7), rt::Colour(8), rt::Colour(12)}) {
        button.setBackColor(back.value());
        const rt::Colour light = rt::AppearanceTable::lightEdge(back), dark = rt::AppearanceTable::darkEdge(back);
        EXPECT_EQ(at(r.top, r.left).attr, rt::makeAttr(light, back)) << back.index();
        EXPECT_EQ(at(r.bottom() - 1, r.right() - 1).attr, rt::makeAttr(dark, back)) << back.index();
    }
    button.setBackColor(7);
    const int captionCol = r.left + (r.width - 2 - 2) / 2 + 1;
    EXPECT_EQ(at(r.top + 1, captionCol), (rt::Cell{'G', rt::makeAttr(15, 7)})) << "access key in entry 0";
    EXPECT_EQ(at(r.top + 1, captionCol + 1), (rt::Cell{'o', rt::makeAttr(0, 7)})) << "caption in entry 4";
    table.write(rt::ButtonFore, 1);
    EXPECT_EQ(at(r.top + 1, captionCol + 1).attr, rt::makeAttr(1, 7));
    table.write(rt::ThreeD, 0);
    EXPECT_EQ(at(r.top, r.left).attr, rt::makeAttr(1, 7)) << "flat: the button's own colours";
    EXPECT_EQ(at(r.bottom() - 1, r.right() - 1).attr, rt::makeAttr(1, 7));
}

}  // namespace
