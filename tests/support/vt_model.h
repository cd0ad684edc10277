// A small model of a VT-family terminal: feed it the bytes a program wrote
// and read back the cells, colours, cursor and modes, and the answers it
// gave to queries. Enough of xterm for what the terminal layer sends;
// anything else is listed in unknown(), so a test notices output the model
// (and likely a terminal) would not follow. A profile says where real
// terminals differ: which repeats they honour, which background an erase
// leaves, what they answer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "rt/screen.h"
#include "rt/internal/terminal_output.h"

namespace testing_support {

struct VtColour {
    enum Kind : uint8_t { Default, Ansi, Indexed, Rgb };
    Kind kind = Default;
    uint32_t value = 0;  // Ansi 0..15, Indexed 0..255, Rgb 0xRRGGBB
    friend bool operator==(const VtColour&, const VtColour&) = default;
};

// The colour the terminal layer should send for colour number `colour`.
VtColour expectedColour(rt::Colour colour, rt::term::ColourMode mode);
std::string describe(const VtColour& c);

// How one kind of terminal draws and answers. An answer left null is
// never sent.
struct VtProfile {
    const char* name = nullptr;
    bool repeatAscii = false;           // CSI n b after an ASCII character
    bool repeatAny = false;             // ... and after any other
    bool eraseInBackground = false;     // erasing leaves the current background (bce), else the default
    bool brightBackgroundDark = false;  // SGR 100-107 show as 40-47
    bool answersPosition = false;       // CPR for CSI 6 n
    const char* da1 = nullptr;          // for CSI c
    const char* da2 = nullptr;          // for CSI > c
    const char* version = nullptr;      // the text of the XTVERSION answer
    int syncReport = -1;                // DECRPM value for mode 2026; -1: no DECRQM answers at all
    bool reportsSgr = false;            // DECRQSS for SGR
    const char* colors = nullptr;       // the XTGETTCAP answer for "colors"
    bool alternateScreen = true;        // CSI ? 1049 h/l: a screen of its own, the main one kept
    bool decodesUtf8 = true;            // else each byte is a character (Latin-1), C1 controls ignored
    bool repeatLineDrawing = false;     // CSI n b after a character of the DEC set
    bool escapeKeyModes = false;  // DECRQM knows 1036 and 1039 (metaSendsEscape, altSendsEscape), both reset
    // SGR as the Linux console takes it: a bold bit that is the text
    // colour's bright one (90-97 set it, 30-37 keep it, 22 clears it),
    // 100-107 dark, no 38 or 48 here, the default colours 7 and 0; SGR 5 sets the blink bit, which shows
    // as the background's bright one where `blinkBrightBackground` (the
    // framebuffer console) and blinks elsewhere (listed in unknown()).
    bool linuxConsoleSgr = false;
    bool blinkBrightBackground = false;
};

namespace profiles {
// As measured: xterm 379, tmux 3.3a, GNU screen 4.9.
inline constexpr VtProfile kXterm{.name = "xterm",
                                  .repeatAscii = true,
                                  .repeatAny = true,
                                  .eraseInBackground = true,
                                  .answersPosition = true,
                                  .da1 = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
                                  .da2 = "\x1b[>41;379;0c",
                                  .version = "XTerm(379)",
                                  .syncReport = 0,
                                  .reportsSgr = true,
                                  .repeatLineDrawing = true,
                                  .escapeKeyModes = true};
inline constexpr VtProfile kTmux{.name = "tmux",
                                 .repeatAscii = true,
                                 .eraseInBackground = true,
                                 .answersPosition = true,
                                 .da1 = "\x1b[?1;2c",
                                 .da2 = "\x1b[>84;0;0c",
                                 .version = "tmux 3.3a",
                                 .repeatLineDrawing = true};
inline constexpr VtProfile kUrxvt{.name = "urxvt",
                                  .eraseInBackground = true,
                                  .answersPosition = true,
                                  .da1 = "\x1b[?1;2c",
                                  .da2 = "\x1b[>85;95;0c"};
// GNU screen as it comes: no `altscreen`.
inline constexpr VtProfile kScreen{.name = "GNU screen",
                                   .answersPosition = true,
                                   .da1 = "\x1b[?1;2c",
                                   .da2 = "\x1b[>83;40900;0c",
                                   .alternateScreen = false};
// The VGA text console, and the framebuffer console.
inline constexpr VtProfile kLinuxConsole{.name = "Linux console",
                                         .eraseInBackground = true,
                                         .brightBackgroundDark = true,
                                         .answersPosition = true,
                                         .da1 = "\x1b[?6c",
                                         .alternateScreen = false,
                                         .linuxConsoleSgr = true};
inline constexpr VtProfile kLinuxFramebuffer = [] {
    VtProfile p = kLinuxConsole;
    p.name = "Linux framebuffer console";
    p.blinkBrightBackground = true;
    return p;
}();
// xterm where the locale is not UTF-8 (LANG unset): 8-bit characters.
constexpr VtProfile latin1(VtProfile p) {
    p.decodesUtf8 = false;
    return p;
}
inline constexpr VtProfile kXtermLatin1 = [] {
    VtProfile p = latin1(kXterm);
    p.name = "xterm, Latin-1";
    return p;
}();
// The same terminal, answering nothing.
constexpr VtProfile silent(VtProfile p) {
    p.answersPosition = false;
    p.da1 = p.da2 = p.version = p.colors = nullptr;
    p.syncReport = -1;
    p.reportsSgr = false;
    p.escapeKeyModes = false;
    return p;
}
}  // namespace profiles

struct VtCell {
    char32_t ch = U' ';
    VtColour fore, back;
    friend bool operator==(const VtCell&, const VtCell&) = default;
};

// Whether `got` looks like `ch` in `fore` on `back`: a blank's text colour
// cannot be seen, and a full block in a colour looks like a blank on it.
bool looksLike(const VtCell& got, char32_t ch, const VtColour& fore, const VtColour& back);

class VtModel {
public:
    VtModel(int rows, int columns, const VtProfile& profile = profiles::kTmux);

    void feed(std::string_view bytes);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    const VtCell& cell(int row, int col) const { return cells_[static_cast<size_t>(row) * columns_ + col]; }
    std::string rowText(int row) const;  // UTF-8

    int cursorRow() const { return row_; }
    int cursorCol() const { return col_; }
    bool cursorVisible() const { return privateMode(25, true); }
    // A cell as erasing after a reset leaves it.
    VtCell erasedCell() const;
    // A DEC private mode (CSI ? n h / l); `otherwise` when never set.
    bool privateMode(int mode, bool otherwise = false) const;
    int repeatsUsed() const { return repeats_; }
    // Repeats this terminal ignored (after a character it does not repeat).
    int repeatsIgnored() const { return repeatsIgnored_; }
    // The answers to the queries fed so far, since the last call.
    std::string takeAnswers() { return std::exchange(answers_, {}); }
    int cursorMoves() const { return moves_; }
    const std::vector<std::string>& unknown() const { return unknown_; }

    // Paints every cell with garbage, so a test sees what a repaint leaves.
    void scribble();
    // Repeat (CSI n b) after any character, as xterm does; by default only
    // after ASCII, as tmux does.
    void repeatAnyCharacter(bool on) { profile_.repeatAny = on; }
    void decodeUtf8(bool on) { profile_.decodesUtf8 = on; }
    bool decodesUtf8() const { return profile_.decodesUtf8; }

private:
    void print(char32_t ch);
    void control(uint8_t b);
    void csi(std::string_view params, char final);
    void query(char prefix, std::string_view intermediates, const std::vector<int>& p, char final);
    void dcs(std::string_view body);
    void sgr(const std::vector<std::vector<int>>& p);
    void consoleSgr(const std::vector<std::vector<int>>& p);
    void lineFeed();
    void switchScreen(bool alternate);
    void erase(int fromRow, int fromCol, int toRow, int toCol);  // inclusive start, exclusive end (linear)
    VtCell& at(int row, int col) { return cells_[static_cast<size_t>(row) * columns_ + col]; }

    enum class State { Ground, Escape, Charset, Csi, Dcs, DcsEscape, Osc, OscEscape } state_ = State::Ground;
    std::string seq_;
    int utf8Need_ = 0;
    char32_t utf8_ = 0;

    int rows_, columns_;
    std::vector<VtCell> cells_;
    int row_ = 0, col_ = 0;
    bool wrapPending_ = false;
    bool insertMode_ = false;
    std::tuple<int, int, bool, VtColour, VtColour> saved_;  // ESC 7
    bool lineDrawing_[2] = {false, false};  // G0, G1
    int charsetSlot_ = 0;
    bool shifted_ = false;
    VtColour fore_, back_;
    // With linuxConsoleSgr: the three-bit colours and the bits that brighten
    // them. The console has no default colour of its own: a reset, 39 and 49
    // give its default attribute's (07, as it boots).
    static constexpr VtColour kConsoleFore{VtColour::Ansi, 7}, kConsoleBack{VtColour::Ansi, 0};
    VtColour foreBase_, backBase_;
    bool bold_ = false, blink_ = false;
    char32_t last_ = 0;
    bool lastLineDrawing_ = false;  // last_ came through the DEC set
    std::vector<VtCell> mainCells_;  // while the alternate screen shows
    std::pair<int, int> mainCursor_;
    std::map<int, bool> modes_;
    int repeats_ = 0;
    int repeatsIgnored_ = 0;
    VtProfile profile_;
    std::string answers_;
    int moves_ = 0;
    std::vector<std::string> unknown_;
};

// Every difference between the model's cells and the frame (characters
// through the code page, or as sent where the terminal does not decode
// UTF-8; colours through `mode`), one line each; empty when the model shows
// the frame exactly, its top-left cell at the origin.
// What a cell shows where only seven-bit bytes are sent: a full block as a
// blank in its colour, the dark shade as the light one in swapped colours,
// the rest as its glyph in ASCII or the DEC set.
void shownInSevenBits(uint8_t ch, VtColour& fore, VtColour& back, char32_t& shown);

std::string compareWithFrame(const VtModel& vt, const rt::TextScreen& frame, rt::term::ColourMode mode,
                             int originRow = 0, int originCol = 0);

}  // namespace testing_support
