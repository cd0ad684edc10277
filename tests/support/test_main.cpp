// The tests' main: GoogleTest's, with the screen shown under every failure.
#include <gtest/gtest.h>

#include "support/screen_dump_on_failure.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new testing_support::ScreenDumpOnFailure);
    return RUN_ALL_TESTS();
}
