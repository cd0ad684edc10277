// Moving a window by the menu's Move and the arrow keys, or by dragging its
// title row; sizing and maximizing a window that allows it.
#include <gtest/gtest.h>

#include "support/window_test_form.h"

namespace {

using testing_support::formState;
using testing_support::TestFormScript;

void keys(rt::HeadlessSession& s, int16_t code, int times) {
    for (int i = 0; i < times; ++i) s.key(code);
}

void startMove(rt::HeadlessSession& s) {
    s.key(rt::keySpace, rt::shiftAlt, ' ');
    s.type('m');
}

TEST(WindowMove, ArrowKeysMoveOneCellAtATimeEnterKeepsEscPutsBack) {
    TestFormScript script;
    auto s = testing_support::startTestForm(script);
    startMove(*s);
    s->key(rt::keyRight);
    EXPECT_EQ(s->cell(5, 11).ch, 218) << "drawn as it moves";
    EXPECT_EQ(s->cell(5, 10).ch, 176);
    keys(*s, rt::keyRight, 2);
    keys(*s, rt::keyDown, 2);
    s->key(rt::keyEnter);
    auto st = formState(*s);
    EXPECT_EQ(st.left, 13);
    EXPECT_EQ(st.top, 7);
    s->key(rt::keyRight);  // the move has ended: the key goes to the form
    EXPECT_EQ(formState(*s).left, 13);

    startMove(*s);
    keys(*s, rt::keyLeft, 4);
    keys(*s, rt::keyUp, 1);
    EXPECT_EQ(formState(*s).left, 9);
    s->key(rt::keyEscape);
    st = formState(*s);
    EXPECT_EQ(st.left, 13);
    EXPECT_EQ(st.top, 7);
    EXPECT_EQ(s->cell(7, 13).ch, 218);
    EXPECT_EQ(script.unloads, 0);
}

TEST(WindowMove, TheWindowStaysWhollyOnTheScreen) {
    for (int rows : {25, 50}) {
        SCOPED_TRACE(rows);
        TestFormScript script;
        auto s = testing_support::startTestForm(script, testing_support::testFormDesign(), rows);
        startMove(*s);
        keys(*s, rt::keyLeft, 15);
        keys(*s, rt::keyUp, 10);
        EXPECT_EQ(formState(*s).left, 0);
        EXPECT_EQ(formState(*s).top, 0);
        keys(*s, rt::keyRight, 50);
        keys(*s, rt::keyDown, rows);
        s->key(rt::keyEnter);
        const auto st = formState(*s);
        EXPECT_EQ(st.left, 80 - 40);
        EXPECT_EQ(st.top, rows - 10);
        EXPECT_EQ(s->cell(rows - 1, 79).ch, 217);
    }
}

TEST(WindowMove, DraggingTheTitleRowMovesTheWindow) {
    TestFormScript script;
    auto s = testing_support::startTestForm(script);
    s->press(5, 20);
    s->drag(8, 30);
    auto st = formState(*s);
    EXPECT_EQ(st.top, 8);
    EXPECT_EQ(st.left, 20);
    EXPECT_EQ(s->cell(8, 20).ch, 218) << "drawn as it moves";
    s->drag(24, 79);  // past the edges
    st = formState(*s);
    EXPECT_EQ(st.top, 15);
    EXPECT_EQ(st.left, 40);
    s->release(2, 12);
    st = formState(*s);
    EXPECT_EQ(st.top, 2);
    EXPECT_EQ(st.left, 2);
    s->drag(10, 10);  // the drag has ended
    EXPECT_EQ(formState(*s).top, 2);

    // A press inside the window drags nothing.
    s->press(6, 20);
    s->drag(12, 30);
    s->release(12, 30);
    EXPECT_EQ(formState(*s).top, 2);
    EXPECT_EQ(script.unloads, 0);
}

TEST(WindowMove, ASizableWindowSizesAndMaximizes) {
    TestFormScript script;
    rt::FormDesign d = testing_support::testFormDesign();
    d.borderStyle = rt::BorderStyle::Sizable;
    d.maxButton = true;
    auto s = testing_support::startTestForm(script, d);

    s->key(rt::keySpace, rt::shiftAlt, ' ');
    s->type('s');
    keys(*s, rt::keyRight, 3);
    s->key(rt::keyDown);
    s->key(rt::keyEnter);
    auto st = formState(*s);
    EXPECT_EQ(st.width, 43);
    EXPECT_EQ(st.height, 11);
    EXPECT_EQ(s->cell(15, 52).ch, 217);

    s->press(15, 52);  // the bottom-right corner
    s->drag(20, 60);
    s->release(20, 60);
    st = formState(*s);
    EXPECT_EQ(st.width, 51);
    EXPECT_EQ(st.height, 16);

    s->click(5, 10 + 51 - 2);  // the maximize button
    st = formState(*s);
    EXPECT_EQ(st.top, 0);
    EXPECT_EQ(st.left, 0);
    EXPECT_EQ(st.height, 25);
    EXPECT_EQ(st.width, 80);
    s->key(rt::keySpace, rt::shiftAlt, ' ');
    s->type('r');
    st = formState(*s);
    EXPECT_EQ(st.top, 5);
    EXPECT_EQ(st.left, 10);
    EXPECT_EQ(st.height, 16);
    EXPECT_EQ(st.width, 51);
}

}  // namespace
