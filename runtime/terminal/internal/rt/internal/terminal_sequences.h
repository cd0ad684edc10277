// Every control sequence the terminal layer sends or recognises, named once:
// its bytes, the shape of the terminal's reply where one comes, and where it
// is specified. A new sequence goes here first; the probe, the presenter,
// the decoder, the tty guard and the report use the names.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace rt::term::seq {

struct Sequence {
    std::string_view bytes;
    std::string_view reply;  // what the terminal answers, empty where nothing
    std::string_view where;
    constexpr operator std::string_view() const { return bytes; }
    constexpr size_t size() const { return bytes.size(); }
};

// The pieces parameterised sequences are built of.
inline constexpr Sequence kCsi{"\x1b[", "", "ECMA-48 8.3.16 CSI (7-bit)"};
inline constexpr Sequence kSs3{"\x1bO", "", "ECMA-48: SS3"};
inline constexpr Sequence kDcs{"\x1bP", "", "ECMA-48 8.3.27 DCS"};
inline constexpr Sequence kSt{"\x1b\\", "", "ECMA-48: ST"};
inline constexpr char kEsc = '\x1b';
// The byte after ESC in each of those, as the decoder meets it.
inline constexpr char kCsiByte = '[', kSs3Byte = 'O', kDcsByte = 'P', kStByte = '\\';
static_assert(kCsi.bytes[1] == kCsiByte && kSs3.bytes[1] == kSs3Byte && kDcs.bytes[1] == kDcsByte &&
              kSt.bytes[1] == kStByte);
inline constexpr char kCan = '\x18';  // ECMA-48 8.3.6 CAN: ends any sequence under way
inline constexpr char kSub = '\x1a';  // ECMA-48: SUB, the same, in a string
inline constexpr Sequence kCancel{"\x18", "", "ECMA-48 8.3.6 CAN"};

// The finals of the CSI sequences the presenter builds with a number.
inline constexpr char kCup = 'H';  // CSI row ; col H  ECMA-48 8.3.21 CUP
inline constexpr char kCha = 'G';  // CSI col G        ECMA-48 8.3.9 CHA
inline constexpr char kCuf = 'C';  // CSI n C          ECMA-48 8.3.20 CUF
inline constexpr char kCub = 'D';  // CSI n D          ECMA-48 8.3.18 CUB
inline constexpr char kEch = 'X';  // CSI n X          ECMA-48 8.3.38 ECH
inline constexpr char kRep = 'b';  // CSI n b          ECMA-48 8.3.103 REP
inline constexpr char kSgr = 'm';  // CSI Ps ; ... m   ECMA-48 8.3.117 SGR

// Fixed sequences the presenter and the guard send.
inline constexpr Sequence kHome{"\x1b[H", "", "ECMA-48 8.3.21 CUP"};
inline constexpr Sequence kEraseBelow{"\x1b[J", "", "ECMA-48 8.3.39 ED"};
inline constexpr Sequence kEraseScreen{"\x1b[2J", "", "ECMA-48 8.3.39 ED"};
inline constexpr Sequence kEraseRight{"\x1b[K", "", "ECMA-48 8.3.41 EL"};
inline constexpr Sequence kPenReset{"\x1b[0m", "", "ECMA-48 8.3.117 SGR 0"};
inline constexpr Sequence kPenResetShort{"\x1b[m", "", "ECMA-48 8.3.117 SGR (no parameter: 0)"};
inline constexpr Sequence kAsciiSet{"\x1b(B", "", "VT100: SCS G0 ASCII"};
inline constexpr Sequence kLineDrawingSet{"\x1b(0", "", "VT100: SCS G0 DEC Special Graphics"};

// The private modes set while the program runs (DECSET h, DECRST l).
inline constexpr int kSyncOutputMode = 2026;      // synchronized output
inline constexpr int kMetaSendsEscapeMode = 1036;  // xterm ctlseqs: metaSendsEscape
inline constexpr int kAltSendsEscapeMode = 1039;   // xterm ctlseqs: altSendsEscape
inline constexpr Sequence kAltScreenOn{"\x1b[?1049h", "", "xterm ctlseqs: DECSET 1049"};
inline constexpr Sequence kAltScreenOff{"\x1b[?1049l", "", "xterm ctlseqs: DECRST 1049"};
inline constexpr Sequence kShowCursor{"\x1b[?25h", "", "VT510: DECTCEM"};
inline constexpr Sequence kHideCursor{"\x1b[?25l", "", "VT510: DECTCEM"};
inline constexpr Sequence kMouseButtonsOn{"\x1b[?1000h", "", "xterm ctlseqs: DECSET 1000"};
inline constexpr Sequence kMouseButtonsOff{"\x1b[?1000l", "", "xterm ctlseqs: DECRST 1000"};
inline constexpr Sequence kMouseDragOn{"\x1b[?1002h", "", "xterm ctlseqs: DECSET 1002"};
inline constexpr Sequence kMouseDragOff{"\x1b[?1002l", "", "xterm ctlseqs: DECRST 1002"};
inline constexpr Sequence kMouseSgrOn{"\x1b[?1006h", "", "xterm ctlseqs: DECSET 1006"};
inline constexpr Sequence kMouseSgrOff{"\x1b[?1006l", "", "xterm ctlseqs: DECRST 1006"};
inline constexpr Sequence kPasteOn{"\x1b[?2004h", "", "xterm ctlseqs: DECSET 2004"};
inline constexpr Sequence kPasteOff{"\x1b[?2004l", "", "xterm ctlseqs: DECRST 2004"};
inline constexpr Sequence kSyncBegin{"\x1b[?2026h", "", "terminal-wg: synchronized output"};
inline constexpr Sequence kSyncEnd{"\x1b[?2026l", "", "terminal-wg: synchronized output"};
inline constexpr char kModeSet = 'h', kModeReset = 'l';  // CSI ? n h / l  VT510: DECSET, DECRST

// The start-up queries and what each is answered with.
inline constexpr Sequence kDa1{"\x1b[c", "CSI ? Ps ; ... c", "VT510: DA1"};
inline constexpr Sequence kDa2{"\x1b[>c", "CSI > Pp ; Pv ; Pc c", "VT510: DA2"};
inline constexpr Sequence kXtversion{"\x1b[>0q", "DCS > | text ST", "xterm ctlseqs: XTVERSION"};
inline constexpr Sequence kCursorPositionRequest{"\x1b[6n", "CSI row ; col R", "ECMA-48 8.3.35 DSR, 8.3.14 CPR"};
inline constexpr Sequence kXtgettcap{"\x1bP+q", "DCS 1 + r name = value ST, DCS 0 + r ST (hex)",
                                     "xterm ctlseqs: XTGETTCAP"};
inline constexpr Sequence kDecrqssSgr{"\x1bP$qm\x1b\\", "DCS 1 $ r Ps ; ... m ST, DCS 0 $ r ST", "VT510: DECRQSS"};
// CSI ? n $ p, answered CSI ? n ; v $ y (v 1 set, 2 reset, 3/4 for good, 0 unknown).
inline constexpr Sequence kDecrqmPrivate{"\x1b[?", "CSI ? n ; v $ y", "VT510: DECRQM, DECRPM"};
inline constexpr std::string_view kDecrqmFinal = "$p";
inline constexpr std::string_view kDecrpmFinal = "$y";

// How the replies and reports the decoder recognises begin, after their
// introducer (CSI or DCS).
inline constexpr std::string_view kDa1Reply = "?";            // CSI ? ... c
inline constexpr std::string_view kDa2Reply = ">";            // CSI > ... c
inline constexpr std::string_view kXtversionReply = ">|";     // DCS > | text ST
inline constexpr std::string_view kXtgettcapFound = "1+r";    // DCS 1 + r ... ST
inline constexpr std::string_view kXtgettcapUnknown = "0+r";  // DCS 0 + r ST
inline constexpr std::string_view kDecrqssValid = "1$r";      // DCS 1 $ r ... ST
inline constexpr std::string_view kDecrqssInvalid = "0$r";    // DCS 0 $ r ST
inline constexpr char kDaFinal = 'c', kCprFinal = 'R';
// Mouse reports: CSI < b ; col ; row M (press) or m (release), xterm
// ctlseqs "SGR (1006)"; and CSI M b col row, three bytes each 32 over,
// xterm ctlseqs "X10 compatibility".
inline constexpr char kSgrMouse = '<', kX10Mouse = 'M';
inline constexpr char kMousePress = 'M', kMouseRelease = 'm';
// CSI 200 ~ ... CSI 201 ~ around pasted text: xterm ctlseqs "Bracketed Paste".
inline constexpr int kPasteBegins = 200, kPasteEnds = 201;
// CSI [ A..E: the Linux console's F1-F5 (console_codes(4)).
inline constexpr char kLinuxFunction = '[';
// The last byte of CSI n ~ (the editing keys, F5-F12), and rxvt's own for
// the same keys with Ctrl, Shift or both; rxvt's Shift arrows are CSI a..d
// and its Ctrl arrows SS3 a..d (urxvt(7), "Key Codes"). Alt there is an ESC
// before the whole sequence.
inline constexpr char kKeyFinal = '~';
inline constexpr char kRxvtCtrlFinal = '^', kRxvtShiftFinal = '$', kRxvtCtrlShiftFinal = '@';
inline constexpr char kRxvtArrowUp = 'a', kRxvtArrowDown = 'b', kRxvtArrowRight = 'c', kRxvtArrowLeft = 'd';

// Sequences joined at compile time, for the fixed strings sent in one piece.
template <const Sequence&... Parts>
struct Joined {
    static constexpr auto chars = [] {
        std::array<char, (Parts.bytes.size() + ... + 0)> a{};
        size_t at = 0;
        for (std::string_view p : {Parts.bytes...})
            for (char c : p) a[at++] = c;
        return a;
    }();
    static constexpr std::string_view bytes{chars.data(), chars.size()};
};
template <const Sequence&... Parts>
inline constexpr std::string_view join = Joined<Parts...>::bytes;

}  // namespace rt::term::seq
