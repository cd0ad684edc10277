#include <gtest/gtest.h>

#include <cstdlib>

#include "rt/internal/terminal_probe.h"
#include "support/scoped_env.h"
#include "terminal_environment.h"

namespace {

using rt::term::Capabilities;
using rt::term::ColourMode;
using rt::term::TerminalAnswers;
using rt::term::TerminalEnvironment;
using testing_support::terminalEnvironment;

TerminalAnswers answers(std::vector<std::pair<rt::term::Query, std::string>> replies) {
    TerminalAnswers a;
    for (auto& [q, text] : replies) a.add({q, text});
    return a;
}

using Q = rt::term::Query;
const TerminalAnswers kXterm = answers({{Q::Position, "[25;5R"},
                                        {Q::Position, "[25;5R"},
                                        {Q::Version, "P>|XTerm(379)"},
                                        {Q::Secondary, "[>41;379;0c"},
                                        {Q::Mode, "[?2026;0$y"},
                                        {Q::Setting, "P1$r0;38:2::1:2:3m"},
                                        {Q::Primary, "[?64;1;2;6;9;15;16;17;18;21;22;28c"}});
const TerminalAnswers kTmux = answers({{Q::Position, "[25;5R"},
                                       {Q::Position, "[25;2R"},
                                       {Q::Version, "P>|tmux 3.3a"},
                                       {Q::Secondary, "[>84;0;0c"},
                                       {Q::Primary, "[?1;2c"}});
const TerminalAnswers kUrxvt = answers(
    {{Q::Position, "[25;2R"}, {Q::Position, "[25;2R"}, {Q::Secondary, "[>85;95;0c"}, {Q::Primary, "[?1;2c"}});
const TerminalAnswers kMlterm = answers({{Q::Position, "[25;5R"},
                                         {Q::Position, "[25;2R"},
                                         {Q::Secondary, "[>24;279;0c"},
                                         {Q::Capability, "P1+r636f6c6f7273=323536"},
                                         {Q::Setting, "P1$r38;5;16m"},
                                         {Q::Primary, "[?63;1;2;3;4;7;29c"}});
const TerminalAnswers kKitty = answers({{Q::Version, "P>|kitty(0.26.5)"},
                                        {Q::Mode, "[?2026;2$y"},
                                        {Q::Setting, "P1$r38:2:1:2:3m"},
                                        {Q::Primary, "[?62;c"}});
const TerminalAnswers kVte = answers({{Q::Secondary, "[>65;7600;1c"}, {Q::Setting, "P0$r"}, {Q::Primary, "[?65;1;9c"}});
const TerminalAnswers kLinux = answers({{Q::Position, "[25;2R"}, {Q::Position, "[25;2R"}, {Q::Primary, "[?6c"}});
const TerminalAnswers kSilent;

using rt::term::ConsoleKind;
TerminalEnvironment onConsole(ConsoleKind kind, const char* term, const char* colorterm = "") {
    TerminalEnvironment e = terminalEnvironment(term, 8, true, {}, colorterm);
    e.console = kind;
    return e;
}

TEST(Probe, DecidesFromTheAnswersFirstThenTheEntryAndTheEnvironment) {
    struct Row {
        const char* name;
        TerminalEnvironment environment;
        TerminalAnswers answers;
        Capabilities caps;
    };
    const Row rows[] = {
        {"xterm, TERM=xterm", terminalEnvironment("xterm", 8, true, {"XTERM_VERSION"}), kXterm,
         {.colour = ColourMode::TrueColour, .repeat = true, .repeatAny = true, .eraseInBackground = true}},
        {"xterm, TERM=xterm-256color", terminalEnvironment("xterm-256color", 256, true, {"XTERM_VERSION"}), kXterm,
         {.colour = ColourMode::TrueColour, .repeat = true, .repeatAny = true, .eraseInBackground = true}},
        {"tmux in xterm", terminalEnvironment("tmux-256color", 256, false, {"XTERM_VERSION"}), kTmux,
         {.colour = ColourMode::Palette256, .repeat = true, .eraseInBackground = true}},
        {"urxvt", terminalEnvironment("rxvt-unicode-256color", 256, true), kUrxvt,
         {.colour = ColourMode::Palette256, .eraseInBackground = true}},
        {"mlterm, its entry says 8", terminalEnvironment("mlterm", 8, true, {"MLTERM"}), kMlterm,
         {.colour = ColourMode::Palette256, .repeat = true, .eraseInBackground = true}},
        {"kitty", terminalEnvironment("xterm-kitty", 256, true, {"KITTY_WINDOW_ID"}), kKitty,
         {.colour = ColourMode::TrueColour, .syncOutput = true, .eraseInBackground = true}},
        {"VTE, refusing DECRQSS", terminalEnvironment("xterm-256color", 256, true, {"VTE_VERSION"}), kVte,
         {.colour = ColourMode::TrueColour, .eraseInBackground = true}},
        {"the Linux console by its answer", terminalEnvironment("linux", 8, true), kLinux,
         {.eraseInBackground = true, .brightBackgroundAsBlock = true, .linuxConsoleSgr = true}},
        {"the framebuffer console by its ioctls", onConsole(ConsoleKind::Framebuffer, "linux"), kSilent,
         {.eraseInBackground = true, .linuxConsoleSgr = true, .brightBackgroundByBlink = true}},
        {"the VGA text console by its ioctls, whatever TERM and COLORTERM say",
         onConsole(ConsoleKind::VgaText, "xterm-256color", "truecolor"), kLinux,
         {.eraseInBackground = true, .brightBackgroundAsBlock = true, .linuxConsoleSgr = true}},
        {"the console by its ioctls under the TERM of a terminal listed before it",
         onConsole(ConsoleKind::VgaText, "screen"), kLinux,
         {.eraseInBackground = true, .brightBackgroundAsBlock = true, .linuxConsoleSgr = true}},
        {"a console drawn by another driver", onConsole(ConsoleKind::Other, "linux"), kLinux,
         {.eraseInBackground = true, .brightBackgroundAsBlock = true, .linuxConsoleSgr = true}},
        // TERM=linux alone does not name it, nor its answer under another TERM.
        {"TERM=linux, another answer", terminalEnvironment("linux", 8, true), kUrxvt, {.eraseInBackground = true}},
        {"TERM=linux, silent", terminalEnvironment("linux", 8, true), kSilent, {.eraseInBackground = true}},
        {"the console's answer under TERM=xterm", terminalEnvironment("xterm", 8, true), kLinux,
         {.eraseInBackground = true}},
        // An inherited mark does not count where an answer names another terminal.
        {"kitty started from xterm", terminalEnvironment("xterm-256color", 256, true, {"XTERM_VERSION"}), kKitty,
         {.colour = ColourMode::TrueColour, .syncOutput = true, .eraseInBackground = true}},
        {"urxvt started from xterm, 16-colour TERM", terminalEnvironment("rxvt", 8, true, {"XTERM_VERSION"}), kUrxvt,
         {.eraseInBackground = true}},
        {"mlterm answering a palette colour under COLORTERM=truecolor",
         terminalEnvironment("mlterm", 8, true, {}, "truecolor"), kMlterm,
         {.colour = ColourMode::Palette256, .repeat = true, .eraseInBackground = true}},
        // Silent: what TERM, COLORTERM and the entry say, and no repeat.
        {"silent xterm-256color", terminalEnvironment("xterm-256color", 256, true, {"XTERM_VERSION"}), kSilent,
         {.colour = ColourMode::Palette256, .eraseInBackground = true}},
        {"silent, TERM without an entry", terminalEnvironment("mystery", 0, false), kSilent, {}},
        {"silent, a direct-colour entry", terminalEnvironment("xterm-direct", 1 << 24, true), kSilent,
         {.colour = ColourMode::TrueColour, .eraseInBackground = true}},
        {"silent screen in xterm", terminalEnvironment("screen", 8, false, {"XTERM_VERSION"}), kSilent, {}},
    };
    for (const Row& r : rows) {
        const Capabilities got = rt::term::decideCapabilities(r.environment, r.answers);
        EXPECT_EQ(static_cast<int>(got.colour), static_cast<int>(r.caps.colour)) << r.name;
        EXPECT_EQ(got.repeat, r.caps.repeat) << r.name;
        EXPECT_EQ(got.repeatAny, r.caps.repeatAny) << r.name;
        EXPECT_EQ(got.syncOutput, r.caps.syncOutput) << r.name;
        EXPECT_EQ(got.eraseInBackground, r.caps.eraseInBackground) << r.name;
        EXPECT_EQ(got.brightBackgroundAsBlock, r.caps.brightBackgroundAsBlock) << r.name;
        EXPECT_EQ(got.linuxConsoleSgr, r.caps.linuxConsoleSgr) << r.name;
        EXPECT_EQ(got.brightBackgroundByBlink, r.caps.brightBackgroundByBlink) << r.name;
    }
}

// Synchronized output only where the terminal can set and reset the mode:
// one that does not know it, or has it fixed either way, gets no wrapper.
TEST(Probe, SynchronizesOutputOnlyWhereTheModeCanBeSetAndReset) {
    const std::pair<const char*, bool> rows[] = {
        {"[?2026;1$y", true}, {"[?2026;2$y", true}, {"[?2026;3$y", false}, {"[?2026;4$y", false},
        {"[?2026;0$y", false}, {"[?2026;$y", false}, {"[?1036;2$y", false},
    };
    for (const auto& [reply, sync] : rows) {
        const TerminalAnswers a = answers({{Q::Mode, reply}, {Q::Primary, "[?62c"}});
        EXPECT_EQ(rt::term::decideCapabilities(terminalEnvironment("xterm-256color", 256, true), a).syncOutput, sync) << reply;
    }
    EXPECT_FALSE(rt::term::decideCapabilities(terminalEnvironment("xterm-256color", 256, true), kSilent).syncOutput);
}

// Meta and Alt as an ESC prefix only where DECRQM knows the mode, and back
// to what it said each was.
TEST(Probe, SetsTheEscapeKeyModesWhereKnownAndPutsEachBack) {
    struct Row {
        const char* meta;
        const char* alt;
        const char* on;
        const char* back;
    };
    const Row rows[] = {
        {"[?1036;2$y", "[?1039;2$y", "\x1b[?1036h\x1b[?1039h", "\x1b[?1036l\x1b[?1039l"},  // xterm as it comes
        {"[?1036;1$y", "[?1039;2$y", "\x1b[?1036h\x1b[?1039h", "\x1b[?1036h\x1b[?1039l"},
        {"[?1036;0$y", "[?1039;0$y", "", ""},  // not recognised
        {"[?1036;3$y", "[?1039;4$y", "", ""},  // fixed either way: nothing to change
        {nullptr, "[?1039;2$y", "\x1b[?1039h", "\x1b[?1039l"},
        {nullptr, nullptr, "", ""},  // not answered
    };
    for (const Row& r : rows) {
        TerminalAnswers a = answers({{Q::Mode, "[?2026;0$y"}, {Q::Primary, "[?62c"}});
        if (r.meta) a.add({Q::Mode, r.meta});
        if (r.alt) a.add({Q::Mode, r.alt});
        EXPECT_EQ(rt::term::escapeKeyModesOn(a), r.on) << (r.meta ? r.meta : "-") << (r.alt ? r.alt : "-");
        EXPECT_EQ(rt::term::escapeKeyModesBack(a), r.back) << (r.meta ? r.meta : "-") << (r.alt ? r.alt : "-");
        EXPECT_EQ(a.syncMode, "[?2026;0$y") << "each reply is filed under its own mode";
    }
}

TEST(Probe, ShowsRepliesReadably) {
    EXPECT_EQ(rt::term::printableReply(Q::Version, "P>|tmux 3.3a"), "\\eP>|tmux 3.3a\\e\\\\");
    EXPECT_EQ(rt::term::printableReply(Q::Primary, "[?1;2c"), "\\e[?1;2c");
    EXPECT_EQ(rt::term::printableReply(Q::Setting, "P1$r\x07m"), "\\eP1$r\\x07m\\e\\\\");
}

}  // namespace

namespace {

// Terminals write the test colour back in several forms; only the colour
// itself counts, and a reply without it takes direct colour back.
TEST(Probe, ReadsTheDirectColourReplyInEveryForm) {
    struct Row {
        const char* reply;
        ColourMode colour;
    };
    const Row rows[] = {
        {"P1$r0;38:2::1:2:3m", ColourMode::TrueColour},  // with the empty colour space
        {"P1$r38:2:1:2:3m", ColourMode::TrueColour},     // without it
        {"P1$r38:2:0:1:2:3m", ColourMode::TrueColour},   // with a colour space given
        {"P1$r0;38;2;1;2;3m", ColourMode::TrueColour},   // semicolons
        {"P1$r38;5;16m", ColourMode::Palette256},        // mapped to the palette
        {"P1$r0m", ColourMode::Palette256},              // dropped: not even COLORTERM's word holds
        {"P1$r38:2::9:9:9m", ColourMode::Palette256},    // another colour
        {"P0$r", ColourMode::TrueColour},                // refused: COLORTERM stands
    };
    for (const Row& r : rows) {
        const TerminalAnswers a = answers({{Q::Setting, r.reply}, {Q::Primary, "[?62c"}});
        EXPECT_EQ(static_cast<int>(rt::term::decideCapabilities(terminalEnvironment("xterm", 8, true, {}, "truecolor"), a).colour),
                  static_cast<int>(r.colour))
            << r.reply;
    }
    const TerminalAnswers kittyForm = answers({{Q::Setting, "P1$r38:2:1:2:3m"}});
    EXPECT_EQ(rt::term::decideCapabilities(terminalEnvironment("xterm", 8, true), kittyForm).colour, ColourMode::TrueColour)
        << "a 16-colour TERM does not hold a proven terminal back";
}

}  // namespace

namespace {

// The position after a two-byte character says whether the terminal decodes
// UTF-8; where it does not answer, the locale does. A repeat of a DEC
// character counts only where it was seen.
TEST(Probe, DecodesUtf8WhereOneColumnAdvancesElseTheLocaleDecides) {
    struct Row {
        const char* name;
        std::vector<std::string> positions;  // ASCII, shade, UTF-8, line-drawing tests
        const char* version;
        const char* term;
        bool localeUtf8;
        bool utf8, repeatAny, repeatLineDrawing;
    };
    const Row rows[] = {
        {"xterm, UTF-8", {"[25;5R", "[25;5R", "[25;2R", "[25;5R"}, "P>|XTerm(379)", "xterm", true, true, true, true},
        {"xterm, UTF-8, the locale C", {"[25;5R", "[25;5R", "[25;2R", "[25;5R"}, "P>|XTerm(379)", "xterm", false, true,
         true, true},
        // Ã¤ and three more ¤: the shade test says nothing of UTF-8 repeats.
        {"xterm, Latin-1", {"[25;5R", "[25;6R", "[25;3R", "[25;5R"}, "P>|XTerm(379)", "xterm", true, false, false, true},
        {"no repeats, Latin-1", {"[25;2R", "[25;3R", "[25;3R", "[25;2R"}, nullptr, "screen", true, false, false, false},
        {"a repeat of ASCII only", {"[25;5R", "[25;2R", "[25;2R", "[25;2R"}, nullptr, "xterm", true, true, false, false},
        {"silent, the locale UTF-8", {}, nullptr, "xterm", true, true, false, false},
        {"silent, the locale C", {}, nullptr, "xterm", false, false, false, false},
        {"an odd column: the locale", {"[25;5R", "[25;5R", "[25;4R", "[25;5R"}, nullptr, "xterm", false, false, false, true},
        // tmux decodes UTF-8 for a client that may not: its locale says.
        {"tmux, client not UTF-8", {"[25;5R", "[25;2R", "[25;2R", "[25;5R"}, "P>|tmux 3.3a", "tmux-256color", false,
         false, false, true},
        {"tmux, client UTF-8", {"[25;5R", "[25;2R", "[25;2R", "[25;5R"}, "P>|tmux 3.3a", "tmux-256color", true, true,
         false, true},
    };
    for (const Row& r : rows) {
        TerminalAnswers a;
        for (const std::string& p : r.positions) a.add({Q::Position, p});
        if (r.version) a.add({Q::Version, r.version});
        a.add({Q::Primary, "[?1;2c"});
        TerminalEnvironment e = terminalEnvironment(r.term, 8, true);
        e.localeUtf8 = r.localeUtf8;
        const Capabilities got = rt::term::decideCapabilities(e, a);
        EXPECT_EQ(got.utf8, r.utf8) << r.name;
        EXPECT_EQ(got.repeatAny, r.repeatAny) << r.name;
        EXPECT_EQ(got.repeatLineDrawing, r.repeatLineDrawing) << r.name;
    }
}

// No query reaches a terminal that reads bytes as Latin-1 as a C1 control.
TEST(Probe, QueriesHoldNoC1ControlInLatin1) {
    for (unsigned char c : rt::term::probeQueries(25)) EXPECT_FALSE(c >= 0x80 && c < 0xA0) << static_cast<int>(c);
}

// The locale as LC_ALL, LC_CTYPE and LANG name it, also one not installed.
TEST(Probe, ReadsWhetherTheLocaleIsUtf8) {
    struct Row {
        const char *lcAll, *lcCtype, *lang;
        bool utf8;
    };
    const Row rows[] = {
        {nullptr, nullptr, nullptr, false},          {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "C.UTF-8", true},         {"C", nullptr, "C.UTF-8", false},
        {nullptr, "C.UTF-8", "C", true},             {nullptr, nullptr, "xx_YY.UTF-8", true},
        {nullptr, nullptr, "xx_YY.utf8", true},      {nullptr, nullptr, "xx_YY.ISO-8859-1", false},
    };
    testing_support::ScopedEnv env;
    for (const Row& r : rows) {
        env.set("LC_ALL", r.lcAll);
        env.set("LC_CTYPE", r.lcCtype);
        env.set("LANG", r.lang);
        EXPECT_EQ(rt::term::environmentNow().localeUtf8, r.utf8)
            << (r.lcAll ? r.lcAll : "-") << " " << (r.lcCtype ? r.lcCtype : "-") << " " << (r.lang ? r.lang : "-");
    }
}

}  // namespace
