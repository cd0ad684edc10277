#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "rt/internal/terminal_probe.h"
#include "rt/internal/terminfo_entry.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "support/table_test.h"

namespace rt::term {
void PrintTo(const TerminfoFacts& f, std::ostream* os) {
    *os << "{colours " << f.colours << ", RGB " << f.direct << ", bce " << f.bce << ", screen " << f.screen << "}";
}
}  // namespace rt::term

namespace {

using rt::term::findTerminfoEntry;
using rt::term::parseTerminfoEntry;
using rt::term::TerminfoFacts;
using rt::term::terminfoDirectories;
using testing_support::forEachCase;
using testing_support::TestCase;

// A compiled entry as tic writes one, built from its parts.
struct EntrySource {
    bool wideNumbers = false;  // magic 01036 and 32-bit numbers
    std::string names = "test|an entry of the tests";
    std::vector<uint8_t> flags;
    std::vector<int> numbers;
    std::vector<std::string> strings;
    bool extended = false;
    std::vector<std::pair<std::string, uint8_t>> extFlags;
    std::vector<std::pair<std::string, int>> extNumbers;
    std::vector<std::pair<std::string, std::string>> extStrings;
};

void put16(std::string& out, int v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void putNumber(std::string& out, int v, bool wide) {
    put16(out, v);
    if (wide) put16(out, v >> 16);
}
void padEven(std::string& out) {
    if (out.size() % 2) out += '\0';
}

std::string compile(const EntrySource& e) {
    std::string out;
    std::string table;
    std::vector<int> offsets;
    for (const auto& s : e.strings) {
        offsets.push_back(static_cast<int>(table.size()));
        table += s + '\0';
    }
    put16(out, e.wideNumbers ? 01036 : 0432);
    for (size_t n : {e.names.size() + 1, e.flags.size(), e.numbers.size(), e.strings.size(), table.size()})
        put16(out, static_cast<int>(n));
    out += e.names + '\0';
    out.append(e.flags.begin(), e.flags.end());
    padEven(out);
    for (int n : e.numbers) putNumber(out, n, e.wideNumbers);
    for (int o : offsets) put16(out, o);
    out += table;
    if (!e.extended) return out;

    std::string values, names;
    std::vector<int> valueOffsets, nameOffsets;
    const auto name = [&](const std::string& n) {
        nameOffsets.push_back(static_cast<int>(names.size()));
        names += n + '\0';
    };
    for (const auto& f : e.extFlags) name(f.first);
    for (const auto& n : e.extNumbers) name(n.first);
    for (const auto& s : e.extStrings) {
        valueOffsets.push_back(static_cast<int>(values.size()));
        values += s.second + '\0';
    }
    for (const auto& s : e.extStrings) name(s.first);
    padEven(out);
    for (size_t n : {e.extFlags.size(), e.extNumbers.size(), e.extStrings.size(),
                     valueOffsets.size() + nameOffsets.size(), values.size() + names.size()})
        put16(out, static_cast<int>(n));
    for (const auto& f : e.extFlags) out += static_cast<char>(f.second);
    padEven(out);
    for (const auto& n : e.extNumbers) putNumber(out, n.second, e.wideNumbers);
    for (int o : valueOffsets) put16(out, o);
    for (int o : nameOffsets) put16(out, o);
    return out + values + names;
}

// The standard capabilities: bce is boolean 28, colors number 13.
EntrySource standard(int colours, bool bce) {
    EntrySource e;
    e.flags.assign(37, 0);
    e.flags[0] = 1;  // bw, so that a shifted read shows
    e.flags[28] = bce ? 1 : 0;
    e.numbers = {80, 8, 24};
    e.numbers.resize(15, -1);
    e.numbers[13] = colours;
    e.strings = {"\a", "\x1b[H\x1b[2J"};
    return e;
}
EntrySource withRgb(EntrySource e, uint8_t rgb) {
    e.extended = true;
    e.extFlags = {{"AX", 1}, {"RGB", rgb}, {"XT", 1}};
    e.extNumbers = {{"U8", 1}};
    e.extStrings = {{"Ms", "\x1b]52;%p1%s;%p2%s\a"}, {"Se", "\x1b[2 q"}};
    return e;
}
EntrySource wide(EntrySource e) {
    e.wideNumbers = true;
    return e;
}
EntrySource named(EntrySource e, std::string names) {
    e.names = std::move(names);
    return e;
}

std::string cut(std::string bytes, size_t keep) { return bytes.substr(0, keep); }
// `bytes` with the 16-bit value at `at` replaced.
std::string with16(std::string bytes, size_t at, int value) {
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
    return bytes;
}
std::string withHeader(std::string bytes, size_t field, int value) {
    return with16(std::move(bytes), field * 2, value);
}
// Where the standard part of `e`'s compiled form ends (before any padding).
size_t standardEnd(EntrySource e) {
    e.extended = false;
    return compile(e).size();
}

using Facts = std::optional<TerminfoFacts>;
const Facts kNoEntry;

TEST(TerminfoEntry, ReadsColoursRgbAndBceOfEitherFormat) {
    const EntrySource xterm = standard(256, true);
    // 8 bytes of names and 37 flags: numbers need a pad byte to start even.
    const EntrySource oddNames = named(standard(88, true), "odd|pad");
    EntrySource rgbNumber = withRgb(standard(16777216, false), 0);
    rgbNumber.extFlags = {{"AX", 1}};
    rgbNumber.extNumbers = {{"RGB", 8}};
    EntrySource rgbString = withRgb(standard(256, false), 0);
    rgbString.extFlags = {{"AX", 1}};
    rgbString.extStrings = {{"RGB", "8/8/8"}};
    EntrySource fewCapabilities = standard(0, false);
    fewCapabilities.flags.resize(2);
    fewCapabilities.numbers.resize(3);
    EntrySource hardcopy = standard(8, false);
    hardcopy.flags[7] = 1;
    EntrySource generic = standard(8, false);
    generic.flags[6] = 1;
    EntrySource noValues = withRgb(standard(8, false), 1);
    noValues.extStrings.clear();

    const std::vector<TestCase<std::string, Facts>> table = {
        {"legacy", compile(xterm), TerminfoFacts{256, false, true}},
        {"32-bit numbers", compile(wide(standard(16777216, true))), TerminfoFacts{16777216, false, true}},
        {"RGB among the user-defined", compile(withRgb(wide(standard(16777216, true)), 1)),
         TerminfoFacts{16777216, true, true}},
        {"user-defined, 16-bit", compile(withRgb(standard(256, false), 1)), TerminfoFacts{256, true, false}},
        {"RGB false", compile(withRgb(standard(256, true), 0)), TerminfoFacts{256, false, true}},
        {"RGB cancelled", compile(withRgb(standard(256, true), 0376)), TerminfoFacts{256, false, true}},
        {"RGB a number", compile(wide(rgbNumber)), TerminfoFacts{16777216, false, false}},
        {"RGB a string", compile(rgbString), TerminfoFacts{256, false, false}},
        {"no user-defined strings", compile(noValues), TerminfoFacts{8, true, false}},
        {"numbers after the pad byte", compile(oddNames), TerminfoFacts{88, false, true}},
        {"user-defined after an odd standard part", compile(withRgb(named(standard(8, true), "odd|pad"), 1)),
         TerminfoFacts{8, true, true}},
        {"colors absent", compile(standard(-1, true)), TerminfoFacts{-1, false, true}},
        {"colors cancelled", compile(standard(-2, false)), TerminfoFacts{-1, false, false}},
        {"fewer capabilities than bce and colors", compile(fewCapabilities), TerminfoFacts{}},
        {"hardcopy", compile(hardcopy), TerminfoFacts{8, false, false, false}},
        {"generic", compile(generic), TerminfoFacts{8, false, false, false}},
    };
    forEachCase(table, [](const auto& row) { EXPECT_EQ(parseTerminfoEntry(row.input), row.expected); });
}

TEST(TerminfoEntry, MalformedBytesAreNoEntry) {
    const std::string legacy = compile(standard(256, true));
    const EntrySource extendedSource = withRgb(wide(standard(16777216, true)), 1);
    const std::string extended = compile(extendedSource);
    const size_t extendedStart = standardEnd(extendedSource);
    const size_t extendedHeader = extendedStart + extendedStart % 2;
    // Its user-defined part: header, 3 flags and a pad byte, 1 number, 2 value offsets, then the names' offsets.
    const size_t firstNameOffset = extendedHeader + 10 + 4 + 4 + 2 * 2;
    EntrySource flagsOnly = withRgb(standard(256, false), 1);
    flagsOnly.extFlags = {{"AX", 1}, {"RGB", 1}};
    flagsOnly.extNumbers.clear();
    flagsOnly.extStrings.clear();
    std::string unterminated = compile(flagsOnly);
    // Whole, each reads: the faults below are the changes alone.
    ASSERT_EQ(extended.substr(firstNameOffset, 4), std::string("\0\0\3\0", 4));  // AX at 0, RGB at 3
    ASSERT_EQ(parseTerminfoEntry(extended), (TerminfoFacts{16777216, true, true}));
    ASSERT_EQ(parseTerminfoEntry(unterminated), (TerminfoFacts{256, true, false}));
    unterminated.back() = 'x';
    std::string oddWithoutPad = compile(named(standard(88, true), "odd|pad"));
    oddWithoutPad.erase(12 + 8 + 37, 1);

    const std::vector<TestCase<std::string, Facts>> table = {
        {"empty", "", kNoEntry},
        {"bad magic", withHeader(legacy, 0, 0433), kNoEntry},
        {"magic byte-swapped", withHeader(legacy, 0, 0x1a01), kNoEntry},
        {"header cut short", cut(legacy, 11), kNoEntry},
        {"string table cut short", cut(legacy, legacy.size() - 1), kNoEntry},
        {"names past the end", withHeader(legacy, 1, 30000), kNoEntry},
        {"negative count", withHeader(legacy, 3, -1), kNoEntry},
        {"numbers past the end", withHeader(legacy, 3, 20000), kNoEntry},
        {"16-bit numbers read as 32-bit", withHeader(legacy, 0, 01036), kNoEntry},
        {"pad byte missing", oddWithoutPad, kNoEntry},
        {"user-defined header cut short", cut(extended, extendedStart + 5), kNoEntry},
        {"user-defined table cut short", cut(extended, extended.size() - 1), kNoEntry},
        {"user-defined count past the end", with16(extended, extendedHeader + 2, 900), kNoEntry},
        {"user-defined negative count", with16(extended, extendedHeader + 4, -3), kNoEntry},
        {"name outside its table", with16(extended, firstNameOffset + 2, 30000), kNoEntry},
        {"name cancelled", with16(extended, firstNameOffset, -1), kNoEntry},
        {"name running off its table", unterminated, kNoEntry},
    };
    forEachCase(table, [](const auto& row) { EXPECT_EQ(parseTerminfoEntry(row.input), row.expected); });
}

// A name no system directory holds, so that only the fixture's places answer.
constexpr const char* kTerm = "huebench-fixture";

// Puts `bytes` at `path`, making the directories on the way.
void place(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string entryWithColours(int colours) { return compile(standard(colours, false)); }

// Each place holds an entry whose colors tell which place it is; the first
// that reads whole is the one found, a malformed file or a FIFO or a
// directory in its stead is passed over.
TEST(TerminfoSearch, FindsTheFirstWholeEntryInOrder) {
    struct Place {
        std::string name, path;
        int colours;
    };
    const std::vector<Place> places = {
        {"TERMINFO", "terminfo/h/", 1},   {"TERMINFO, hex", "terminfo/68/", 2}, {"HOME", "home/.terminfo/h/", 3},
        {"TERMINFO_DIRS 1", "one/h/", 4}, {"TERMINFO_DIRS 2", "two/68/", 5},
    };
    enum class Kind { Entry, Malformed, Fifo, Directory };
    using Setup = std::vector<std::pair<std::string, Kind>>;
    const std::vector<TestCase<Setup, std::optional<int>>> table = {
        {"all", {{"TERMINFO", Kind::Entry}, {"TERMINFO, hex", Kind::Entry}, {"HOME", Kind::Entry},
                 {"TERMINFO_DIRS 1", Kind::Entry}}, 1},
        {"first character before hex", {{"TERMINFO, hex", Kind::Entry}, {"HOME", Kind::Entry}}, 2},
        {"HOME after TERMINFO", {{"HOME", Kind::Entry}, {"TERMINFO_DIRS 1", Kind::Entry}}, 3},
        {"TERMINFO_DIRS in order", {{"TERMINFO_DIRS 1", Kind::Entry}, {"TERMINFO_DIRS 2", Kind::Entry}}, 4},
        {"hex layout", {{"TERMINFO_DIRS 2", Kind::Entry}}, 5},
        {"malformed passed over", {{"TERMINFO", Kind::Malformed}, {"HOME", Kind::Entry}}, 3},
        {"FIFO passed over", {{"TERMINFO", Kind::Fifo}, {"TERMINFO_DIRS 1", Kind::Entry}}, 4},
        {"directory passed over", {{"HOME", Kind::Directory}, {"TERMINFO_DIRS 2", Kind::Entry}}, 5},
        {"nowhere", {{"TERMINFO", Kind::Malformed}}, std::nullopt},
    };
    forEachCase(table, [&](const auto& row) {
        const testing_support::ScratchDir dir("huebench-terminfo");
        for (const auto& [name, kind] : row.input) {
            const Place* p = nullptr;
            for (const Place& candidate : places)
                if (candidate.name == name) p = &candidate;
            ASSERT_NE(p, nullptr) << name;
            const std::string path = dir / (p->path + kTerm);
            switch (kind) {
            case Kind::Entry: place(path, entryWithColours(p->colours)); break;
            case Kind::Malformed: place(path, cut(entryWithColours(p->colours), 20)); break;
            case Kind::Fifo:
                std::filesystem::create_directories(dir / p->path);
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                break;
            case Kind::Directory: std::filesystem::create_directories(path); break;
            }
        }
        const std::string dirs = (dir / "one") + ":" + (dir / "two");
        const auto found = findTerminfoEntry(kTerm, terminfoDirectories((dir / "terminfo").c_str(),
                                                                         (dir / "home").c_str(), dirs.c_str()));
        EXPECT_EQ(found ? std::optional<int>(found->colours) : std::nullopt, row.expected);
    });
}

TEST(TerminfoSearch, DirectoriesFollowTheVariables) {
    using Vars = std::vector<const char*>;  // TERMINFO, HOME, TERMINFO_DIRS
    using Dirs = std::vector<std::string>;
    const std::vector<TestCase<Vars, Dirs>> table = {
        {"none", {nullptr, nullptr, nullptr}, {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}},
        {"empty ones", {"", "", ""}, {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}},
        {"all", {"/t", "/h", "/a:/b"},
         {"/t", "/h/.terminfo", "/a", "/b", "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}},
        {"an empty element is the system's", {nullptr, nullptr, "/a::/usr/share/terminfo:"},
         {"/a", "/etc/terminfo", "/usr/share/terminfo", "/lib/terminfo"}},
        {"each once", {"/lib/terminfo", nullptr, "/lib/terminfo"},
         {"/lib/terminfo", "/etc/terminfo", "/usr/share/terminfo"}},
    };
    forEachCase(table, [](const auto& row) {
        EXPECT_EQ(terminfoDirectories(row.input[0], row.input[1], row.input[2]), row.expected);
    });
}

// TERM comes from outside and picks the file: only a plain name does.
TEST(TerminfoSearch, OnlyAPlainTerminalNameChoosesAFile) {
    const testing_support::ScratchDir dir("huebench-terminfo");
    const std::string longest(rt::term::kTerminalNameMax, 'a');
    place(dir / ("a/" + longest), entryWithColours(8));
    place(dir / ("a/" + longest + "a"), entryWithColours(8));
    place(dir / "f/fixture", entryWithColours(8));
    // What "/entry" and "f/../entry" would reach.
    place(dir / "entry", entryWithColours(8));
    place(dir / "f/entry", entryWithColours(8));
    std::filesystem::create_directories(dir / "f/f");
    const std::vector<TestCase<std::string, bool>> table = {
        {"fixture", true},  {longest, true}, {longest + "a", false}, {"", false},
        {".", false},       {"..", false},   {"/entry", false},      {"f/../entry", false},
        {"a NUL", std::string("fixture\0x", 9), false},
    };
    forEachCase(table, [&](const auto& row) {
        EXPECT_EQ(findTerminfoEntry(row.input, {dir.path()}).has_value(), row.expected);
    });
}

// The program's own path: the variables as it finds them.
TEST(TerminfoSearch, TheEnvironmentChoosesTheEntry) {
    const testing_support::ScratchDir dir("huebench-terminfo");
    place(dir / (std::string("home/.terminfo/h/") + kTerm), compile(withRgb(wide(standard(16777216, true)), 1)));
    // TERMINFO without the entry: a path climbing out of it would reach HOME's.
    std::filesystem::create_directories(dir / "terminfo");
    testing_support::ScopedEnv env;
    env.set("TERMINFO", (dir / "terminfo").c_str());
    env.set("HOME", (dir / "home").c_str());
    env.unset("TERMINFO_DIRS");
    rt::term::TerminalEnvironment e;
    e.term = kTerm;
    rt::term::addTerminfoLocaleAndConsole(e);
    EXPECT_EQ(e.terminfoColours, 16777216);
    EXPECT_TRUE(e.terminfoDirect);
    EXPECT_TRUE(e.terminfoBce);

    // One the terminfo library would not set up says nothing either.
    place(dir / "home/.terminfo/l/lineprinter", [] {
        EntrySource printer = standard(8, true);
        printer.flags[7] = 1;
        return compile(printer);
    }());
    rt::term::TerminalEnvironment hardcopy;
    hardcopy.term = "lineprinter";
    rt::term::addTerminfoLocaleAndConsole(hardcopy);
    EXPECT_EQ(hardcopy.terminfoColours, -1);
    EXPECT_FALSE(hardcopy.terminfoBce);

    rt::term::TerminalEnvironment unsafe;
    unsafe.term = std::string("../home/.terminfo/h/") + kTerm;
    rt::term::addTerminfoLocaleAndConsole(unsafe);
    EXPECT_EQ(unsafe.terminfoColours, -1);
}

// What infocmp, the terminfo library's own reader, shows of an entry.
std::optional<TerminfoFacts> infocmpFacts(const std::string& term) {
    const std::string command = "env -u TERMINFO -u TERMINFO_DIRS -u HOME infocmp -1 -x '" + term + "' 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (::pclose(p) != 0 || out.empty()) return std::nullopt;
    TerminfoFacts f;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        start = end + 1;
        line.erase(0, line.find_first_not_of(" \t"));
        if (line == "bce,") f.bce = true;
        if (line == "RGB,") f.direct = true;
        if (line == "hc," || line == "gn,") f.screen = false;
        if (line.rfind("colors#", 0) == 0) f.colours = static_cast<int>(std::strtol(line.c_str() + 7, nullptr, 0));
    }
    return f;
}

TEST(TerminfoSearch, AgreesWithInfocmpOnTheSystemsEntries) {
    if (std::system("command -v infocmp >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "infocmp (ncurses-bin) is not installed";
    const std::vector<std::string> defaults = terminfoDirectories(nullptr, nullptr, nullptr);
    int found = 0;
    for (const char* term : {"xterm-256color", "xterm-direct", "tmux-256color", "screen-256color", "linux", "vt100",
                             "dumb", "rxvt-unicode-256color", "xterm", "dumb-emacs-ansi", "no-such-terminal"}) {
        SCOPED_TRACE(term);
        const auto theirs = infocmpFacts(term);
        EXPECT_EQ(findTerminfoEntry(term, defaults), theirs);
        found += theirs.has_value();
    }
    if (found < 3) GTEST_SKIP() << "fewer than three of the entries are installed (ncurses-base, ncurses-term)";
}

}  // namespace
