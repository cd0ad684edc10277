#include <gtest/gtest.h>

#include "support/program_session.h"

using testing_support::startHuebench;

TEST(MainWindow, Shows) {
    testing_support::TempCwd cwd;
    auto s = startHuebench();
    std::cout << s->dump();
    s->key(rt::keyF4, rt::shiftAlt);
    EXPECT_TRUE(s->finished());
    EXPECT_EQ(s->exitCode(), 0);
}
