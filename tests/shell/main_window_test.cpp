// The first screen in every text mode, against the golden copies under
// tests/golden/ (`make golden` rewrites them when a change is meant).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "support/golden_screen.h"

namespace {

// The lines that differ, golden then actual, in the order of the file.
std::string differingLines(const std::string& golden, const std::string& actual) {
    std::istringstream g(golden), a(actual);
    std::string out, gl, al;
    for (int n = 1;; ++n) {
        const bool moreGolden = static_cast<bool>(std::getline(g, gl));
        const bool moreActual = static_cast<bool>(std::getline(a, al));
        if (!moreGolden && !moreActual) return out;
        if (!moreGolden) gl = "(no line)";
        if (!moreActual) al = "(no line)";
        if (gl != al) out += "line " + std::to_string(n) + "\n- " + gl + "\n+ " + al + "\n";
    }
}

class StartScreen : public testing::TestWithParam<int> {};

TEST_P(StartScreen, MatchesTheGoldenCopy) {
    const std::string name = testing_support::goldenScreenName(GetParam());
    std::ifstream in(std::string(HUEBENCH_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name << " is missing; `make golden` writes it";
    const std::string golden(std::istreambuf_iterator<char>(in), {});
    const std::string differences = differingLines(golden, testing_support::startScreenText(GetParam()));
    EXPECT_TRUE(differences.empty()) << name << " (-) and the screen now (+) differ; if the change is meant, run "
                                        "`make golden`\n" << differences;
}

INSTANTIATE_TEST_SUITE_P(TextModes, StartScreen, testing::ValuesIn(testing_support::kTextModeRows),
                         [](const testing::TestParamInfo<int>& p) { return "Rows" + std::to_string(p.param); });

}  // namespace
