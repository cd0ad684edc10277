#include <gtest/gtest.h>

#include "rt/appearance.h"
#include "rt/error.h"
#include "support/error_of.h"

namespace {

using testing_support::errorOf;

TEST(AppearanceTable, StartValuesReadBackWidened) {
    rt::AppearanceTable t;
    const int16_t expected[] = {15, 7, 0, -1, 0, 0, 7, 176, 8, 7, 0, 0, 7, 7, 0, -1, 0, 15};
    for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) EXPECT_EQ(t.read(i), expected[i]) << "entry " << i;
}

struct WriteCase {
    int16_t index;
    int16_t value;
    int error;       // 0 when accepted
    int16_t readBack;  // when accepted
};

TEST(AppearanceTable, WriteRules) {
    const WriteCase cases[] = {
        {0, 15, 0, 15},     {0, 16, 380, 15},  {0, -1, 380, 15},   {3, 5, 0, -1},
        {3, -1, 0, -1},     {3, 0, 0, 0},      {15, 1, 0, -1},     {7, 255, 0, 255},
        {7, 256, 380, 176}, {7, -1, 380, 176}, {18, 0, 422, 0},    {-1, 0, 422, 0},
        {-32768, 0, 422, 0}, {16, 0, 0, 0},    {12, 3, 0, 3},
    };
    for (const auto& c : cases) {
        rt::AppearanceTable t;
        int err = errorOf([&] { t.write(c.index, c.value); });
        EXPECT_EQ(err, c.error) << "write " << c.index << " := " << c.value;
        if (c.error == 422) continue;
        EXPECT_EQ(t.read(c.index), c.readBack) << "entry " << c.index;
    }
    rt::AppearanceTable t;
    EXPECT_EQ(errorOf([&] { t.read(18); }), 422);
    EXPECT_EQ(errorOf([&] { t.read(-1); }), 422);
}

// The owner as the runtime is: told of each change, it composes a due
// snapshot later, with the table as it stood at the write.
struct Owner final : rt::AppearanceObserver {
    int redraws = 0;
    int snapshotsDue = 0;
    void appearanceChanged(rt::AppearanceChange change) override {
        ++(change == rt::AppearanceChange::Redraw ? redraws : snapshotsDue);
    }
};

TEST(AppearanceTable, RedrawOnlyWhenAColourChangesButAlwaysForAPattern) {
    rt::AppearanceTable t;
    Owner owner;
    t.setObserver(&owner);
    t.write(0, 15);  // unchanged colour
    t.write(3, 7);   // flag already on
    EXPECT_EQ(owner.redraws, 0);
    t.write(7, 176);  // unchanged pattern still redraws
    EXPECT_EQ(owner.redraws, 1);
    t.write(5, 1);
    EXPECT_EQ(owner.redraws, 2);
    EXPECT_THROW(t.write(5, 99), rt::RuntimeError);
    EXPECT_EQ(owner.redraws, 2);
}

TEST(AppearanceTable, SnapshotTakesTheScreenEachTimeWithoutRedraw) {
    rt::AppearanceTable t;
    Owner owner;
    t.setObserver(&owner);
    rt::TextScreen screen(80, 25);
    screen.put(0, 0, 'A', rt::Attr::ofByte(0x1E));
    t.write(7, 0);
    EXPECT_EQ(owner.snapshotsDue, 1);
    ASSERT_TRUE(t.snapshotDue());
    t.takeSnapshot(screen);
    EXPECT_FALSE(t.snapshotDue());
    ASSERT_TRUE(t.snapshot());
    EXPECT_EQ(t.snapshot()->at(0, 0), (rt::Cell{'A', rt::Attr::ofByte(0x1E)}));
    screen.put(0, 0, 'B', rt::Attr::ofByte(0x2F));
    t.write(7, 0);
    t.takeSnapshot(screen);
    EXPECT_EQ(t.snapshot()->at(0, 0), (rt::Cell{'B', rt::Attr::ofByte(0x2F)}));
    EXPECT_EQ(owner.redraws, 0);
    t.write(7, 177);
    EXPECT_FALSE(t.snapshot());
    EXPECT_EQ(owner.redraws, 1);
}

// The picture is composed after the write, with the table as it was at the
// write: what is written after it does not show in the picture.
TEST(AppearanceTable, ADueSnapshotKeepsTheTableAsItWasWritten) {
    rt::AppearanceTable t;
    t.write(rt::DesktopPattern, 254);
    t.write(rt::DesktopPattern, 0);
    t.write(rt::DesktopBack, 4);
    t.write(rt::DesktopPattern, 0);  // before the picture is taken: the same picture
    const rt::AppearanceTable* asWritten = t.snapshotDue();
    ASSERT_TRUE(asWritten);
    EXPECT_EQ(asWritten->byte(rt::DesktopPattern), 254);
    EXPECT_EQ(asWritten->colour(rt::DesktopBack).index(), 0);
    EXPECT_EQ(t.read(rt::DesktopPattern), 0);
    EXPECT_EQ(t.read(rt::DesktopBack), 4);

    t.write(rt::DesktopPattern, 177);  // written again before it was taken: no picture
    EXPECT_FALSE(t.snapshotDue());
    t.takeSnapshot(rt::TextScreen(80, 25));
    EXPECT_FALSE(t.snapshot());
}

TEST(AppearanceTable, SnapshotNeedsAnEightyColumnScreen) {
    rt::AppearanceTable t;
    Owner owner;
    t.setObserver(&owner, 40);
    EXPECT_EQ(errorOf([&] { t.write(7, 0); }), 271);
    EXPECT_EQ(t.read(7), 176);
    EXPECT_FALSE(t.snapshotDue());
    EXPECT_EQ(owner.snapshotsDue, 0);
}

TEST(AppearanceTable, MenuColoursFollowTheTable) {
    rt::AppearanceTable t;
    EXPECT_EQ(t.menuColors().item, rt::makeAttr(0, 7));
    EXPECT_EQ(t.menuColors().selected, rt::makeAttr(7, 0));
    t.write(rt::MenuBack, 1);
    t.write(rt::AccessKeyFore, 14);
    EXPECT_EQ(t.menuColors().item, rt::makeAttr(0, 1));
    EXPECT_EQ(t.menuColors().disabled, rt::makeAttr(8, 1));
    EXPECT_EQ(t.menuColors().accessKey, rt::makeAttr(14, 1));
    EXPECT_EQ(t.menuColors().selectedAccessKey, rt::makeAttr(14, 0));
}

TEST(AppearanceTable, EdgeColoursFromBackColour) {
    const int light[16] = {7, 9, 10, 11, 12, 13, 14, 15, 7, 1, 2, 3, 4, 5, 6, 7};
    for (const rt::Colour b : rt::kAllColours) {
        EXPECT_EQ(rt::AppearanceTable::lightEdge(b).index(), light[b.index()]) << b.index();
        EXPECT_EQ(rt::AppearanceTable::darkEdge(b).index(), b.index() == 0 ? 8 : 0) << b.index();
    }
}

}  // namespace
