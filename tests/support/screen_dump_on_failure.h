// Shows the screen of every running headless session under each failed
// check, so that a failing test says what the user would have seen.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace testing_support {

class ScreenDumpOnFailure : public testing::EmptyTestEventListener {
public:
    explicit ScreenDumpOnFailure(std::ostream& out = std::cout) : out_(out) {}

    void OnTestStart(const testing::TestInfo&) override { lastShown_.clear(); }
    void OnTestPartResult(const testing::TestPartResult& result) override;

private:
    std::ostream& out_;
    std::string lastShown_;  // a loop of failing checks shows an unchanged screen once
};

}  // namespace testing_support
