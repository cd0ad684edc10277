// Outside strings as the lines on standard output and error show them.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "rt/printable.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "support/table_test.h"

namespace {

using testing_support::expectEachCase;
using testing_support::TestCase;

// The text and whether the locale is UTF-8.
using In = std::pair<std::string, bool>;

// Locale state is passed in as the second half of each case, so these results depend on the
// argument and not on the environment the test runs in.
TEST(PrintableText, EscapesWhatATerminalActsOnAndKeepsWellFormedPrintableUtf8) {
    // Literals are split where a hex digit follows an escape: "\x9b" "6n" is three bytes, while
    // unsplit the compiler would read \x9b6. The case with NUL gives its length, 5, because a
    // plain literal would end at its first byte. A backslash in the input is doubled, so typed
    // text such as \x9b stays distinct from an escaped byte. Malformed sequences are escaped byte
    // by byte, and the text after them is still read: E2 96 followed by "a" keeps the "a".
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
    // LC_ALL outranks LC_CTYPE and LANG, so setting it is enough to decide each case whatever the
    // other two hold.
    const std::pair<const char*, bool> cases[] = {{"C.UTF-8", true}, {"C", false}, {"xx_YY.UTF-8", true}};
    for (const auto& [lang, utf8] : cases) {
        ScopedEnv env;
        env.set("LC_ALL", lang);
        EXPECT_EQ(rt::localeIsUtf8(), utf8) << lang;
        // The one-argument call takes its answer from the locale. The same two bytes C3 A4 come
        // back unchanged under UTF-8 and as eight ASCII characters otherwise.
        EXPECT_EQ(rt::printableText("\xc3\xa4"), utf8 ? "\xc3\xa4" : "\\xc3\\xa4") << lang;
    }
}

// LC_ALL, LC_CTYPE and LANG, each unset where null.
using LocaleVars = std::array<const char*, 3>;

// Decided by the name alone wherever it names a character set, loaded only
// where it does not; none of these names but C.utf8 is installed here.
TEST(PrintableText, TheLocaleNameSaysWhereItNamesACharacterSet) {
    // The first variable that is neither unset nor empty decides, in the order of the array. With
    // "", "C.UTF-8", "C" that is LC_CTYPE, hence true; with "C" in LC_ALL the UTF-8 names after it
    // are not consulted.
    const TestCase<LocaleVars, bool> cases[] = {
        {"the archive's spelling", {"C.utf8", nullptr, nullptr}, true},
        {"the usual spelling", {nullptr, nullptr, "C.UTF-8"}, true},
        {"not installed, UTF8", {nullptr, "xx_YY.UTF8", nullptr}, true},
        {"not installed, utf-8 and a modifier", {"xx_YY.utf-8@euro", nullptr, nullptr}, true},
        {"not installed, another character set", {"xx_YY.ISO-8859-1", nullptr, nullptr}, false},
        {"a character set merely like UTF-8", {"xx_YY.UTF-16", nullptr, nullptr}, false},
        {"C", {"C", nullptr, nullptr}, false},
        {"POSIX", {nullptr, nullptr, "POSIX"}, false},
        {"nothing set", {nullptr, nullptr, nullptr}, false},
        {"all empty", {"", "", ""}, false},
        {"an empty one is passed over", {"", "C.UTF-8", "C"}, true},
        {"LC_ALL before the others", {"C", "C.UTF-8", "C.UTF-8"}, false},
        {"LC_CTYPE before LANG", {nullptr, "POSIX", "C.UTF-8"}, false},
        {"no character set, not installed", {"xx_YY", nullptr, nullptr}, false},
        {"a character set only, not installed (as macOS sends it)", {nullptr, "UTF-8", nullptr}, true},
    };
    // All three variables are set or unset for every case; one left alone would let the
    // developer's own locale decide cases such as "nothing set".
    expectEachCase(cases, [](const LocaleVars& vars) {
        testing_support::ScopedEnv env;
        env.set("LC_ALL", vars[0]);
        env.set("LC_CTYPE", vars[1]);
        env.set("LANG", vars[2]);
        return rt::localeIsUtf8();
    });
}

// The link gives a real UTF-8 locale a name that mentions no character set, so the right answer
// can come only from loading it.
TEST(PrintableText, ANameWithoutACharacterSetIsLoaded) {
    constexpr const char* kUtf8Locale = "/usr/lib/locale/C.utf8";
    if (::access(kUtf8Locale, R_OK) != 0) GTEST_SKIP() << kUtf8Locale << " is not installed";
    testing_support::ScratchDir dir;
    ASSERT_EQ(::symlink(kUtf8Locale, (dir / "plain").c_str()), 0);
    testing_support::ScopedEnv env;
    // The C library looks for locales by name below LOCPATH, so "plain" resolves to the link in
    // the scratch directory and through it to C.utf8.
    env.set("LOCPATH", dir.path().c_str());
    env.set("LC_ALL", "plain");
    // In a child: the C library keeps what it loaded for the rest of the
    // process, where the leak checker counts it.
    const pid_t child = ::fork();
    // A failed fork returns -1, which waitpid would take to mean any child.
    ASSERT_GE(child, 0);
    // The answer travels back as the exit status, 0 for UTF-8. _exit leaves out the exit handlers
    // and buffered output that the child inherited from the test process.
    if (child == 0) ::_exit(rt::localeIsUtf8() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first; a child
    // killed by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not taken for UTF-8";
}

}  // namespace
