#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "event_text.h"
#include "rt/internal/terminal_input.h"
#include "rt/internal/terminal_probe.h"
#include "support/table_test.h"

namespace {

using namespace rt;
using rt::term::InputDecoder;
using testing_support::describe;
using testing_support::forEachCase;
using testing_support::TestCase;

KeyEvent key(int code, int shift = 0, char ch = 0) {
    return KeyEvent{static_cast<int16_t>(code), static_cast<int16_t>(shift), static_cast<uint8_t>(ch)};
}
MouseEvent mouse(MouseAction a, MouseButton b, int row, int col, int shift = 0) {
    return MouseEvent{a, b, row, col, static_cast<int16_t>(shift)};
}

// Feeds the pieces one after another, then lets the escape wait run out,
// as the terminal loop does when no more bytes come.
std::vector<InputEvent> decode(const std::vector<std::string_view>& pieces) {
    InputDecoder d;
    std::vector<InputEvent> out;
    for (auto p : pieces) d.feed(p, out);
    if (d.hasPending()) d.flushTimeout(out);
    return out;
}

// The bytes a terminal sends, and the events they are.
using Case = TestCase<std::string, std::vector<InputEvent>>;

const int S = shiftShift, C = shiftCtrl, A = shiftAlt;
using MA = MouseAction;
using MB = MouseButton;

const std::vector<Case> kCases = {
    {"lower-case letter", "a", {key(keyA, 0, 'a')}},
    {"capital letter", "Q", {key(keyA + 16, S, 'Q')}},
    {"digit and its shifted sign", "1!", {key(key0 + 1, 0, '1'), key(key0 + 1, S, '!')}},
    {"space", " ", {key(keySpace, 0, ' ')}},
    {"punctuation", ";", {key(186, 0, ';')}},
    {"enter, tab, backspace", "\r\t\x7f\b", {key(keyEnter), key(keyTab), key(keyBackspace), key(keyBackspace)}},
    {"Ctrl+C, Ctrl+L, Ctrl+Z", "\x03\x0c\x1a", {key('C', C), key('L', C), key('Z', C)}},
    {"lone Esc after the wait", "\x1b", {key(keyEscape)}},
    {"two Esc", "\x1b\x1b", {key(keyEscape), key(keyEscape)}},
    {"three Esc", "\x1b\x1b\x1b", {key(keyEscape), key(keyEscape), key(keyEscape)}},
    {"arrows, CSI form", "\x1b[A\x1b[B\x1b[C\x1b[D", {key(keyUp), key(keyDown), key(keyRight), key(keyLeft)}},
    {"arrows, SS3 form", "\x1bOA\x1bOD", {key(keyUp), key(keyLeft)}},
    {"modified arrows", "\x1b[1;2A\x1b[1;5C\x1b[1;3D\x1b[1;6B",
     {key(keyUp, S), key(keyRight, C), key(keyLeft, A), key(keyDown, S | C)}},
    {"Home and End in three forms", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     {key(keyHome), key(keyEnd), key(keyHome), key(keyEnd), key(keyHome), key(keyEnd), key(keyHome), key(keyEnd)}},
    {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[3;5~\x1b[5;2~",
     {key(keyInsert), key(keyDelete), key(keyPageUp), key(keyPageDown), key(keyDelete, C), key(keyPageUp, S)}},
    {"F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {key(keyF1), key(keyF1 + 1), key(keyF1 + 2), key(keyF1 + 3)}},
    {"modified F1-F4", "\x1b[1;2P\x1b[1;3S\x1bO5R", {key(keyF1, S), key(keyF4, A), key(keyF1 + 2, C)}},
    {"F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {key(keyF1 + 4), key(keyF1 + 5), key(keyF1 + 6), key(keyF1 + 7), key(keyF1 + 8), key(keyF1 + 9),
      key(keyF1 + 10), key(keyF1 + 11)}},
    {"F13-F20: Shift+F3 to Shift+F10 from the console's keymap and rxvt", "\x1b[25~\x1b[26~\x1b[28~\x1b[34~\x1b[26^",
     {key(keyF1 + 2, S), key(keyF4, S), key(keyF1 + 4, S), key(keyF1 + 9, S), key(keyF4, S | C)}},
    {"Ctrl+F4, Alt+F4", "\x1b[1;5S\x1b[1;3S", {key(keyF4, C), key(keyF4, A)}},
    {"the Linux console's F1", "\x1b[[A", {key(keyF1)}},
    {"Shift+Tab", "\x1b[Z", {key(keyTab, S)}},
    {"Alt+letter", "\x1bx\x1bX", {key('X', A), key('X', S | A)}},
    {"Alt+Enter, Alt+Backspace", "\x1b\r\x1b\x7f", {key(keyEnter, A), key(keyBackspace, A)}},
    {"Alt+[ when nothing follows", "\x1b[", {key(219, A)}},
    {"Alt+Shift+O when nothing follows", "\x1bO", {key('O', S | A)}},
    {"UTF-8 characters on the code page", "\xe2\x96\x91\xe2\x94\x80\xcf\x80",
     {key(0, 0, '\xb0'), key(0, 0, '\xc4'), key(0, 0, '\xe3')}},
    {"UTF-8 off the code page is dropped", "\xe2\x82\xacz", {key('Z', 0, 'z')}},
    // Meta as the eighth bit: a byte that begins no UTF-8 sequence, one
    // whose sequence breaks off, and U+0080-U+00FF.
    {"8-bit Meta, lone bytes", "\xf7\xa0\xad\xff\x80\x81\xbf",
     {key('W', A), key(keySpace, A), key(189, A), key(keyBackspace, A), key(keySpace, C | A), key('A', C | A),
      key(191, S | A)}},
    {"8-bit Meta, as UTF-8", "\xc3\xb7\xc2\xa0\xc2\xad\xc3\x83", {key('W', A), key(keySpace, A), key(189, A), key('C', S | A)}},
    {"8-bit Meta on a lead byte, then Down", "\xc3\x1b[B\xe1x\xf7\x1b[B",
     {key('C', S | A), key(keyDown), key('A', A), key('X', 0, 'x'), key('W', A), key(keyDown)}},
    {"8-bit Meta on a lead byte when nothing follows", "\xc3", {key('C', S | A)}},
    {"8-bit Meta on a lead byte before another character", "\xe2\xe2\x96\x91", {key('B', A), key(0, 0, '\xb0')}},
    {"8-bit Meta where the first continuation is out of range", "\xe0\x80\xed\xa0\xf4\x90",
     {key(192, A), key(keySpace, C | A), key('M', A), key(keySpace, A), key('T', A), key('P', C | A)}},
    {"a character cut off by a key: each byte with Meta", "\xe2\x96z", {key('B', A), key('V', C | A), key('Z', 0, 'z')}},
    {"a character cut off at the end is dropped", "z\xe2\x96", {key('Z', 0, 'z')}},
    {"Esc before 8-bit Meta is still one Alt", "\x1b\xf7\x1b\xc3\xb7", {key('W', A), key('W', A)}},
    {"Alt+F4 and Alt+Down as xterm sends them in every mode", "\x1b[1;3S\x1b[1;3B", {key(keyF4, A), key(keyDown, A)}},
    // rxvt: Alt as an ESC before the whole sequence, Ctrl/Shift/both as the
    // last byte of the "CSI n ~" keys, its own Shift and Ctrl arrows.
    {"rxvt's Alt+F4, Ctrl+F4, Alt+Down", "\x1b\x1b[14~\x1b[14^\x1b\x1b[B",
     {key(keyF4, A), key(keyF4, C), key(keyDown, A)}},
    {"rxvt's Alt before SS3, CSI n ~ and the console's F1", "\x1b\x1bOA\x1b\x1b[7~\x1b\x1b[1;5C\x1b\x1b[[A",
     {key(keyUp, A), key(keyHome, A), key(keyRight, C | A), key(keyF1, A)}},
    {"rxvt's Ctrl, Shift, Ctrl+Shift on editing and function keys",
     "\x1b[3^\x1b[3$\x1b[3@\x1b[7$\x1b[8^\x1b[24@\x1b\x1b[6$",
     {key(keyDelete, C), key(keyDelete, S), key(keyDelete, C | S), key(keyHome, S), key(keyEnd, C),
      key(keyF1 + 11, C | S), key(keyPageDown, S | A)}},
    {"rxvt's Shift arrows and Ctrl arrows", "\x1b[a\x1b[b\x1b[c\x1b[d\x1bOa\x1bOb\x1bOc\x1bOd\x1b\x1bOd",
     {key(keyUp, S), key(keyDown, S), key(keyRight, S), key(keyLeft, S), key(keyUp, C), key(keyDown, C),
      key(keyRight, C), key(keyLeft, C), key(keyLeft, C | A)}},
    {"a $ after no key number stays an intermediate", "\x1b[99$x\x1b[2$", {key(keyInsert, S)}},
    {"ESC ESC before no sequence: Esc, then Alt and the key", "\x1b\x1bx\x1b\x1b\x1b[B",
     {key(keyEscape), key('X', A), key(keyEscape), key(keyDown, A)}},
    {"ESC ESC [ when nothing follows", "\x1b\x1b[", {key(keyEscape), key(219, A)}},
    {"ESC ESC before a sequence cut off, broken off or not a key: the Esc stays",
     "\x1b\x1b[1\x1b\x1b[1\x01\x1b\x1bO1\x01\x1b\x1b[99~\x1b\x1b[5x\x1b\x1b[[Z\x1b\x1bO1",
     {key(keyEscape), key(keyEscape), key('A', C), key(keyEscape), key('A', C), key(keyEscape), key(keyEscape),
      key(keyEscape), key(keyEscape)}},
    {"ESC ESC before a mouse report: Esc, then the report", "\x1b\x1b[<0;10;5M\x1b\x1b[M !!",
     {key(keyEscape), mouse(MA::Press, MB::Left, 4, 9), key(keyEscape), mouse(MA::Press, MB::Left, 0, 0)}},
    {"mouse press and release", "\x1b[<0;10;5M\x1b[<0;10;5m",
     {mouse(MA::Press, MB::Left, 4, 9), mouse(MA::Release, MB::Left, 4, 9)}},
    {"mouse drag, right button, move", "\x1b[<32;11;5M\x1b[<2;1;1M\x1b[<35;80;25M",
     {mouse(MA::Drag, MB::Left, 4, 10), mouse(MA::Press, MB::Right, 0, 0), mouse(MA::Move, MB::None, 24, 79)}},
    {"mouse wheel", "\x1b[<64;3;4M\x1b[<65;3;4M",
     {mouse(MA::WheelUp, MB::None, 3, 2), mouse(MA::WheelDown, MB::None, 3, 2)}},
    {"mouse with modifiers", "\x1b[<20;3;4M\x1b[<8;1;1M",
     {mouse(MA::Press, MB::Left, 3, 2, S | C), mouse(MA::Press, MB::Left, 0, 0, A)}},
    {"mouse report of the old kind", "\x1b[M !!\x1b[M#!!", {mouse(MA::Press, MB::Left, 0, 0), mouse(MA::Release, MB::None, 0, 0)}},
    {"pasted text is not taken as keys", "\x1b[200~ok\r\x03\x1b[A\x1b[201~x", {key('X', 0, 'x')}},
    {"Esc just before a paste stays a key", "\x1b\x1b[200~ok\x1b[201~", {key(keyEscape)}},
    {"unknown sequences are dropped whole",
     "\x1b[?1;2c\x1b[12;40R\x1b[99~\x1b[>0;276;0c\x1b[1;2;3A\x1b[<0;10M\x1b[<66;1;1M\x1b[<0;0;0M\x1b[I\x1bOx\x1b[ Aq",
     {key('Q', 0, 'q')}},
    {"keys around a sequence", "ab\x1b[Ac", {key('A', 0, 'a'), key('B', 0, 'b'), key(keyUp), key('C', 0, 'c')}},
    {"a control byte breaks a sequence off and counts", "\x1b[1;\x03", {key('C', C)}},
};

TEST(InputDecoder, DecodesEveryCaseWholeSplitAnywhereAndByteByByte) {
    forEachCase(kCases, [](const Case& c) {
        const std::string_view all = c.input;
        const std::string expected = describe(c.expected);
        EXPECT_EQ(describe(decode({all})), expected);
        for (size_t cut = 1; cut < all.size(); ++cut)
            EXPECT_EQ(describe(decode({all.substr(0, cut), all.substr(cut)})), expected) << "cut at " << cut;
        std::vector<std::string_view> bytes;
        for (size_t i = 0; i < all.size(); ++i) bytes.push_back(all.substr(i, 1));
        EXPECT_EQ(describe(decode(bytes)), expected) << "byte by byte";
    });
}

// Replies to the start-up queries (asked with the test on row 25), with
// keys typed among them; `expired` when the queries were given up on first.
struct ReplyCase {
    const char* name;
    std::string bytes;
    std::vector<InputEvent> events;
    std::vector<std::string> replies;  // as the decoder gives them, in order
    bool expired = false;
};

const std::string kXtermAnswers =
    "\x1b[25;5R\x1b[25;5R\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?2026;0$y\x1bP1$r0;38:2::1:2:3m\x1b\\"
    "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::vector<std::string> kXtermReplies = {
    "[25;5R", "[25;5R", "P>|XTerm(379)", "[>41;379;0c", "[?2026;0$y", "P1$r0;38:2::1:2:3m",
    "[?64;1;2;6;9;15;16;17;18;21;22;28c"};

const std::vector<ReplyCase> kReplyCases = {
    {"xterm's answers", kXtermAnswers, {}, kXtermReplies},
    {"tmux's answers", "\x1b[25;5R\x1b[25;2R\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", {},
     {"[25;5R", "[25;2R", "P>|tmux 3.3a", "[>84;0;0c", "[?1;2c"}},
    {"capability replies, known and not", "\x1bP1+r636f6c6f7273=323536\x1b\\\x1bP0+r\x1b\\", {},
     {"P1+r636f6c6f7273=323536"}},
    {"keys among the replies stay in order", "a\x1b[25;5Rb\x1bP>|XTerm(379)\x1b\\\x1b[Ac\x1b[?1;2cd",
     {key('A', 0, 'a'), key('B', 0, 'b'), key(keyUp), key('C', 0, 'c'), key('D', 0, 'd')},
     {"[25;5R", "P>|XTerm(379)", "[?1;2c"}},
    {"Shift+F3 while a position is awaited", "\x1b[1;2R\x1b[25;5R", {key(keyF1 + 2, S)}, {"[25;5R"}},
    {"Esc pressed just before a reply came", "\x1b\x1b[25;5R\x1b\x1b[?1;2c", {key(keyEscape), key(keyEscape)},
     {"[25;5R", "[?1;2c"}},
    {"a position on another row does not count", "\x1b[3;5R\x1b[25;2R", {}, {"[25;2R"}},
    {"Alt+Shift+P while a string is awaited", "\x1bP", {key('P', S | A)}, {}},
    {"Alt+Shift+P and keys that cannot begin a reply", "\x1bPk\x1bP1x\x1bP>", {key('P', S | A), key('K', 0, 'k'),
     key('P', S | A), key(key0 + 1, 0, '1'), key('X', 0, 'x'), key('P', S | A), key(190, S, '>')}, {}},
    {"Alt+Shift+P, then the replies", "\x1bP\x1b[25;5R\x1bP\x1bP>|x\x1b\\",
     {key('P', S | A), key('P', S | A)}, {"[25;5R", "P>|x"}},
    {"Alt+Shift+P, then Esc", "\x1bP\x1b", {key('P', S | A), key(keyEscape)}, {}},
    {"DA1 ends the wait: ESC P is a key again", "\x1b[?1;2c\x1bP\x1b[1;2R\x1b[25;5R",
     {key('P', S | A), key(keyF1 + 2, S)}, {"[?1;2c"}},
    {"Shift+F3 and Alt+Shift+P once the wait is over", "\x1b[1;2R\x1bPq\x1b[25;5R\x1b[?1;2c",
     {key(keyF1 + 2, S), key('P', S | A), key('Q', 0, 'q')}, {}, true},
    {"a string cut off by CAN, or by another sequence", "\x1bP>|ab\x18x\x1bP>|ab\x1b[B",
     {key('X', 0, 'x'), key(keyDown)}, {}},
    {"an overlong string is cut to size", "\x1bP>|" + std::string(300, 'v') + "\x1b\\z", {key('Z', 0, 'z')},
     {"P>|" + std::string(InputDecoder::kMaxSequence - 3, 'v')}},
};

TEST(InputDecoder, TakesRepliesAsRepliesWholeSplitAnywhereAndByteByByte) {
    auto run = [](const ReplyCase& c, const std::vector<std::string_view>& pieces) {
        InputDecoder d;
        rt::term::expectAnswers(d, 25);
        if (c.expired) d.expire();
        std::vector<InputEvent> out;
        for (auto p : pieces) d.feed(p, out);
        if (d.hasPending()) d.flushTimeout(out);
        std::string replies;
        for (const auto& r : d.takeReplies()) replies += r.text + " | ";
        return describe(out) + " replies " + replies;
    };
    for (const ReplyCase& c : kReplyCases) {
        SCOPED_TRACE(c.name);
        std::string replies;
        for (const auto& r : c.replies) replies += r + " | ";
        const std::string want = describe(c.events) + " replies " + replies;
        const std::string_view all = c.bytes;
        EXPECT_EQ(run(c, {all}), want);
        for (size_t cut = 1; cut < all.size(); ++cut)
            EXPECT_EQ(run(c, {all.substr(0, cut), all.substr(cut)}), want) << "cut at " << cut;
        std::vector<std::string_view> bytes;
        for (size_t i = 0; i < all.size(); ++i) bytes.push_back(all.substr(i, 1));
        EXPECT_EQ(run(c, bytes), want) << "byte by byte";
    }
}

TEST(InputDecoder, RepliesEndTheirQueriesAndDa1EndsThemAll) {
    InputDecoder d;
    rt::term::expectAnswers(d, 25);
    std::vector<InputEvent> out;
    d.feed("\x1b[25;5R\x1bP>|tmux 3.3a\x1b\\", out);
    EXPECT_TRUE(d.awaiting(rt::term::Query::Position)) << "one repeat test still to answer";
    EXPECT_FALSE(d.awaiting(rt::term::Query::Version));
    EXPECT_TRUE(d.awaitingAny());
    d.feed("\x1b[?1;2c", out);
    EXPECT_FALSE(d.awaitingAny());
    EXPECT_EQ(d.takeReplies().size(), 3u);
    EXPECT_TRUE(d.takeReplies().empty());
    // A reply nobody waits for any more is consumed and not reported.
    d.feed("\x1b[>84;0;0c\x1b[25;5R", out);
    EXPECT_TRUE(d.takeReplies().empty());
    EXPECT_TRUE(out.empty()) << describe(out);
}

TEST(InputDecoder, WaitsOnlyWhileSomethingIsPending) {
    InputDecoder d;
    std::vector<InputEvent> out;
    EXPECT_EQ(d.timeoutMs(), -1);
    d.feed("\x1b", out);
    EXPECT_EQ(d.timeoutMs(), InputDecoder::kEscapeWaitMs);
    EXPECT_TRUE(out.empty());
    d.feed("[", out);
    EXPECT_EQ(d.timeoutMs(), InputDecoder::kEscapeWaitMs) << "ESC [ may still be Alt+[";
    d.feed("1;5", out);
    EXPECT_EQ(d.timeoutMs(), InputDecoder::kSequenceWaitMs);
    // The rest of a cut-off sequence never came: it is dropped, not typed.
    d.flushTimeout(out);
    EXPECT_TRUE(out.empty()) << describe(out);
    EXPECT_EQ(d.timeoutMs(), -1);
    d.feed("C", out);
    EXPECT_EQ(describe(out), describe(std::vector<InputEvent>{key('C', S, 'C')}));
}

// Esc and a key after the wait are two keys, however the key is sent;
// only an ESC in the same burst as a sequence makes it Alt.
TEST(InputDecoder, EscThenAKeyAfterTheWaitAreTwoKeys) {
    const std::vector<Case> cases = {
        {"Down", "\x1b[B", {key(keyEscape), key(keyDown)}},
        {"F4", "\x1b[14~", {key(keyEscape), key(keyF4)}},
        {"Alt+Down", "\x1b\x1b[B", {key(keyEscape), key(keyDown, A)}},
    };
    forEachCase(cases, [](const Case& c) {
        InputDecoder d;
        std::vector<InputEvent> out;
        d.feed("\x1b", out);
        d.flushTimeout(out);
        d.feed(c.input, out);
        EXPECT_EQ(describe(out), describe(c.expected));
    });
}

// A lead byte alone is most likely 8-bit Meta, which comes in one byte: it
// waits no longer than a lone Esc. Once a continuation byte came it is
// text on its way and may wait as a sequence does.
TEST(InputDecoder, ALeadByteWaitsAsEscDoesAndACharacterAsASequence) {
    InputDecoder d;
    std::vector<InputEvent> out;
    d.feed("\xc3", out);
    EXPECT_EQ(d.timeoutMs(), InputDecoder::kEscapeWaitMs);
    d.flushTimeout(out);
    EXPECT_EQ(describe(out), describe(std::vector<InputEvent>{key('C', S | A)}));
    out.clear();
    d.feed("\xe2", out);
    d.feed("\x96", out);
    EXPECT_EQ(d.timeoutMs(), InputDecoder::kSequenceWaitMs);
    d.feed("\x91", out);
    EXPECT_EQ(d.timeoutMs(), -1);
    EXPECT_EQ(describe(out), describe(std::vector<InputEvent>{key(0, 0, '\xb0')}));
}

// Once the terminal sends Meta as ESC, the eighth bit means a character:
// ä typed on a keyboard that has it is no Alt+D (which would press Default).
TEST(InputDecoder, WithMetaAsEscAnAccentedLetterIsALetter) {
    InputDecoder d;
    d.setEightBitMeta(false);
    std::vector<InputEvent> out;
    d.feed("\xc3\xa4\xe4\x1bw\x85", out);
    EXPECT_EQ(describe(out), describe(std::vector<InputEvent>{key(0, 0, '\x84'), key(0, 0, '\x84'), key('W', A)}));
}

TEST(InputDecoder, APasteWithoutItsEndStopsSwallowingKeysAfterTheWait) {
    InputDecoder d;
    std::vector<InputEvent> out;
    d.feed("\x1b[200~some text", out);
    EXPECT_TRUE(d.inPaste());
    EXPECT_EQ(d.timeoutMs(), InputDecoder::kPasteWaitMs);
    d.flushTimeout(out);
    d.feed("\x03", out);
    EXPECT_EQ(describe(out), describe(std::vector<InputEvent>{key('C', C)}));
}

TEST(InputDecoder, AFloodStaysBounded) {
    InputDecoder d;
    std::vector<InputEvent> out;
    // An endless sequence is skipped to its end without being kept.
    d.feed("\x1b[", out);
    for (int i = 0; i < 10000; ++i) {
        d.feed("1;2;3;4;5;6;7;8;9;", out);
        ASSERT_LE(d.pendingBytes(), InputDecoder::kMaxSequence);
    }
    d.feed("Az", out);
    EXPECT_EQ(describe(out), describe(std::vector<InputEvent>{key('Z', 0, 'z')}));

    // A large paste yields nothing and keeps nothing.
    out.clear();
    d.feed("\x1b[200~", out);
    const std::string text(1 << 20, 'x');
    d.feed(text, out);
    d.feed("\x1b[201~", out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(d.pendingBytes(), 0u);

    // Random bytes, in random pieces: never more kept than one sequence,
    // and every mouse event on a real cell.
    std::mt19937 rng(7);
    std::string noise(1 << 16, '\0');
    for (auto& ch : noise) ch = static_cast<char>(rng() % 4 == 0 ? '\x1b' : rng());
    for (size_t at = 0; at < noise.size();) {
        const size_t n = std::min<size_t>(1 + rng() % 40, noise.size() - at);
        out.clear();
        d.feed(std::string_view(noise).substr(at, n), out);
        if (rng() % 8 == 0) d.flushTimeout(out);
        at += n;
        ASSERT_LE(d.pendingBytes(), InputDecoder::kMaxSequence);
        for (const auto& ev : out)
            if (const auto* m = std::get_if<MouseEvent>(&ev)) {
                ASSERT_TRUE(m->row >= 0 && m->col >= 0);
            }
    }
}

}  // namespace
