// Outside strings as the lines on standard output and error show them.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "rt/printable.h"
#include "support/scoped_env.h"
#include "support/table_test.h"

namespace {

using testing_support::expectEachCase;
using testing_support::TestCase;

// The text and whether the locale is UTF-8.
using In = std::pair<std::string, bool>;

TEST(PrintableText, EscapesWhatATerminalActsOnAndKeepsWellFormedPrintableUtf8) {
    const TestCase<In, std::string> cases[] = {
        {"plain ASCII", {"dark.ini ~/x y", true}, "dark.ini ~/x y"},
        {"ESC and backslash", {"\x1b[2J\\x9b", true}, "\\e[2J\\\\x9b"},
        {"C0 and DEL", {std::string("\0\t\n\r\x7f", 5), true}, "\\x00\\x09\\x0a\\x0d\\x7f"},
        {"raw C1: CSI, OSC, ST", {"a\x9b" "6n\x9d\x9c", true}, "a\\x9b6n\\x9d\\x9c"},
        {"C1 in UTF-8: U+009B, U+0080, U+0085", {"\xc2\x9b" "6n\xc2\x80\xc2\x85", true}, "\\xc2\\x9b6n\\xc2\\x80\\xc2\\x85"},
        {"U+00A0 and up kept", {"\xc2\xa0\xc3\xa4\xc5\x9b", true}, "\xc2\xa0\xc3\xa4\xc5\x9b"},
        {"three and four bytes kept", {"\xe2\x96\x91\xf0\x9f\x8e\xa8", true}, "\xe2\x96\x91\xf0\x9f\x8e\xa8"},
        {"overlong U+009B", {"\xe0\x82\x9b", true}, "\\xe0\\x82\\x9b"},
        {"overlong '/'", {"\xc0\xaf", true}, "\\xc0\\xaf"},
        {"a surrogate", {"\xed\xa0\x80", true}, "\\xed\\xa0\\x80"},
        {"past U+10FFFF", {"\xf4\x90\x80\x80", true}, "\\xf4\\x90\\x80\\x80"},
        {"cut short at the end", {"x\xe2\x96", true}, "x\\xe2\\x96"},
        {"cut short by ASCII", {"\xe2\x96" "a", true}, "\\xe2\\x96a"},
        {"a lone continuation byte", {"\xa4", true}, "\\xa4"},
        {"not a UTF-8 locale: every byte above 0x7F", {"\xc3\xa4\xc5\x9b", false}, "\\xc3\\xa4\\xc5\\x9b"},
        {"not a UTF-8 locale: ASCII kept", {"a/b", false}, "a/b"},
    };
    expectEachCase(cases, [](const In& in) { return rt::printableText(in.first, in.second); });
}

TEST(PrintableText, TheLocaleDecides) {
    using testing_support::ScopedEnv;
    const std::pair<const char*, bool> cases[] = {{"C.UTF-8", true}, {"C", false}, {"xx_YY.UTF-8", true}};
    for (const auto& [lang, utf8] : cases) {
        ScopedEnv env;
        env.set("LC_ALL", lang);
        EXPECT_EQ(rt::localeIsUtf8(), utf8) << lang;
        EXPECT_EQ(rt::printableText("\xc3\xa4"), utf8 ? "\xc3\xa4" : "\\xc3\\xa4") << lang;
    }
}

}  // namespace
