#include "support/vt_model.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

#include "rt/cp437.h"
#include "rt/palette.h"

namespace testing_support {

using rt::term::ColourMode;

VtColour expectedColour(rt::Colour colour, ColourMode mode) {
    switch (mode) {
    case ColourMode::Ansi16: return {VtColour::Ansi, static_cast<uint32_t>(rt::term::ansiIndex(colour))};
    case ColourMode::Palette256:
        return {VtColour::Indexed, static_cast<uint32_t>(rt::term::nearestPaletteIndex(colour.rgb()))};
    case ColourMode::TrueColour: {
        const rt::Rgb c = colour.rgb();
        return {VtColour::Rgb, static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b)};
    }
    }
    return {};
}

std::string describe(const VtColour& c) {
    char buf[32];
    switch (c.kind) {
    case VtColour::Default: return "default";
    case VtColour::Ansi: std::snprintf(buf, sizeof buf, "ansi %u", c.value); break;
    case VtColour::Indexed: std::snprintf(buf, sizeof buf, "index %u", c.value); break;
    case VtColour::Rgb: std::snprintf(buf, sizeof buf, "#%06X", c.value); break;
    }
    return buf;
}

namespace {
// The DEC special graphics set, from 0x5F on.
char32_t decLineDrawing(uint8_t b) {
    static const char32_t kTable[] = {0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424,
                                      0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC,
                                      0x23BD, 0x251C, 0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260,
                                      0x00A3, 0x00B7};
    return b >= 0x5F && b <= 0x7E ? kTable[b - 0x5F] : b;
}
}  // namespace

bool looksLike(const VtCell& got, char32_t ch, const VtColour& fore, const VtColour& back) {
    if (ch != U' ') return got.ch == ch && got.fore == fore && got.back == back;
    return (got.ch == U' ' && got.back == back) || (got.ch == U'\u2588' && got.fore == back);
}

VtModel::VtModel(int rows, int columns, const VtProfile& profile)
    : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows) * columns), profile_(profile) {
    if (profile_.linuxConsoleSgr) {
        fore_ = foreBase_ = kConsoleFore;
        back_ = backBase_ = kConsoleBack;
    }
}

VtCell VtModel::erasedCell() const {
    return {U' ', {}, profile_.linuxConsoleSgr && profile_.eraseInBackground ? kConsoleBack : VtColour{}};
}

void VtModel::scribble() {
    for (auto& c : cells_) c = VtCell{U'#', {VtColour::Ansi, 1}, {VtColour::Ansi, 2}};
}

bool VtModel::privateMode(int mode, bool otherwise) const {
    auto it = modes_.find(mode);
    return it == modes_.end() ? otherwise : it->second;
}

std::string VtModel::rowText(int row) const {
    std::string s;
    for (int c = 0; c < columns_; ++c) {
        char32_t cp = cell(row, c).ch;
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return s;
}

void VtModel::feed(std::string_view bytes) {
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        if (b == 0x18 || b == 0x1A) {  // CAN, SUB: abandon any sequence
            state_ = State::Ground;
            utf8Need_ = 0;
            continue;
        }
        switch (state_) {
        case State::Ground:
            if (utf8Need_ > 0) {
                if ((b & 0xC0) == 0x80) {
                    utf8_ = (utf8_ << 6) | (b & 0x3F);
                    if (--utf8Need_ == 0) print(utf8_);
                    continue;
                }
                utf8Need_ = 0;
                unknown_.push_back("broken UTF-8");
            }
            if (b == 0x1B) {
                state_ = State::Escape;
            } else if (b < 0x20 || b == 0x7F) {
                control(b);
            } else if (b < 0x80) {
                const bool dec = lineDrawing_[shifted_ ? 1 : 0];
                print(dec ? decLineDrawing(b) : b);
                lastLineDrawing_ = dec;
            } else if (!profile_.decodesUtf8) {
                if (b >= 0xA0) {
                    print(b);  // Latin-1
                } else {
                    unknown_.push_back("C1 control " + std::to_string(b));  // xterm acts on some (0x96 guards)
                    last_ = 0;
                }
            } else if ((b & 0xE0) == 0xC0) {
                utf8Need_ = 1;
                utf8_ = b & 0x1F;
            } else if ((b & 0xF0) == 0xE0) {
                utf8Need_ = 2;
                utf8_ = b & 0x0F;
            } else if ((b & 0xF8) == 0xF0) {
                utf8Need_ = 3;
                utf8_ = b & 0x07;
            } else {
                unknown_.push_back("stray byte");
            }
            break;
        case State::Escape:
            if (b == '[') {
                state_ = State::Csi;
                seq_.clear();
            } else if (b == '(' || b == ')') {
                charsetSlot_ = b == '(' ? 0 : 1;
                state_ = State::Charset;
            } else if (b == 'P') {
                state_ = State::Dcs;
                seq_.clear();
            } else if (b == ']') {
                state_ = State::Osc;  // titles and the like: nothing on the screen
            } else if (b == '7') {
                saved_ = {row_, col_, wrapPending_, fore_, back_};
                state_ = State::Ground;
            } else if (b == '8') {
                std::tie(row_, col_, wrapPending_, fore_, back_) = saved_;
                state_ = State::Ground;
            } else if (b == '=' || b == '>') {
                state_ = State::Ground;  // keypad modes: nothing on the screen
            } else if (b == '\\') {
                state_ = State::Ground;  // a string terminator with no string: nothing
            } else {
                unknown_.push_back(std::string("ESC ") + static_cast<char>(b));
                state_ = State::Ground;
            }
            break;
        case State::Charset:
            // ASCII or the DEC line-drawing set, as G0 or G1.
            if (b == 'B' || b == '0') lineDrawing_[charsetSlot_] = b == '0';
            else unknown_.push_back(std::string("ESC ( ") + static_cast<char>(b));
            state_ = State::Ground;
            break;
        case State::Osc:
            if (b == 0x07) state_ = State::Ground;
            else if (b == 0x1B) state_ = State::OscEscape;
            break;
        case State::OscEscape:
            state_ = State::Ground;  // ESC \ ends it
            if (b != '\\') unknown_.push_back("ESC inside OSC");
            break;
        case State::Dcs:
            if (b == 0x1B) state_ = State::DcsEscape;
            else seq_ += static_cast<char>(b);
            break;
        case State::DcsEscape:
            if (b == '\\') {
                state_ = State::Ground;
                dcs(seq_);
            } else {
                unknown_.push_back("ESC inside DCS");
                state_ = State::Ground;
            }
            break;
        case State::Csi:
            if (b >= 0x40 && b <= 0x7E) {
                state_ = State::Ground;
                csi(seq_, static_cast<char>(b));
            } else if (b >= 0x20 && b <= 0x3F) {
                seq_ += static_cast<char>(b);
            } else {
                unknown_.push_back("control byte inside CSI");
                state_ = State::Ground;
            }
            break;
        }
    }
}

void VtModel::print(char32_t ch) {
    if (wrapPending_) {
        col_ = 0;
        lineFeed();
    }
    if (insertMode_)
        for (int c = columns_ - 1; c > col_; --c) at(row_, c) = at(row_, c - 1);
    VtCell& c = at(row_, col_);
    c.ch = ch;
    c.fore = fore_;
    c.back = back_;
    last_ = ch;
    lastLineDrawing_ = false;
    if (col_ == columns_ - 1) wrapPending_ = true;
    else ++col_;
}

// Into the alternate screen: the cursor saved, a blank screen; and back.
void VtModel::switchScreen(bool alternate) {
    if (alternate) {
        mainCells_ = cells_;
        mainCursor_ = {row_, col_};
        std::fill(cells_.begin(), cells_.end(), VtCell{});
    } else {
        cells_ = mainCells_;
        std::tie(row_, col_) = mainCursor_;
    }
    wrapPending_ = false;
}

void VtModel::lineFeed() {
    wrapPending_ = false;
    if (row_ < rows_ - 1) {
        ++row_;
        return;
    }
    unknown_.push_back("scrolled");
    std::rotate(cells_.begin(), cells_.begin() + columns_, cells_.end());
    erase(rows_ - 1, 0, rows_ - 1, columns_);
}

void VtModel::control(uint8_t b) {
    switch (b) {
    case '\r':
        col_ = 0;
        wrapPending_ = false;
        break;
    case '\n': lineFeed(); break;
    case '\b':
        if (col_ > 0 && !wrapPending_) --col_;
        wrapPending_ = false;
        break;
    case 0x0E: shifted_ = true; break;  // shift out: G1
    case 0x0F: shifted_ = false; break;
    default: unknown_.push_back("control " + std::to_string(b)); break;
    }
}

void VtModel::erase(int fromRow, int fromCol, int toRow, int toCol) {
    const size_t from = static_cast<size_t>(fromRow) * columns_ + fromCol;
    const size_t to = static_cast<size_t>(toRow) * columns_ + toCol;
    const VtColour back = profile_.eraseInBackground ? back_ : VtColour{};
    for (size_t i = from; i < to && i < cells_.size(); ++i) cells_[i] = VtCell{U' ', {}, back};
}

void VtModel::csi(std::string_view params, char final) {
    const std::string whole = "CSI " + std::string(params) + final;
    char prefix = 0;
    if (!params.empty() && std::string_view("<=>?").find(params.front()) != std::string_view::npos) {
        prefix = params.front();
        params.remove_prefix(1);
    }
    std::string_view intermediates;
    size_t cut = params.size();
    while (cut > 0 && params[cut - 1] >= 0x20 && params[cut - 1] <= 0x2F) --cut;
    intermediates = params.substr(cut);
    params = params.substr(0, cut);
    // Parameters, each with its sub-parameters (38:2::1:2:3); -1 where empty.
    std::vector<std::vector<int>> groups(1, std::vector<int>{});
    int value = 0;
    bool any = false;
    for (char c : params) {
        if (c == ';' || c == ':') {
            groups.back().push_back(any ? value : -1);
            if (c == ';') groups.emplace_back();
            value = 0;
            any = false;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else {
            unknown_.push_back(whole);
            return;
        }
    }
    groups.back().push_back(any ? value : -1);
    std::vector<int> p;
    bool subParameters = false;
    for (const auto& g : groups) {
        p.push_back(g.front());
        subParameters = subParameters || g.size() > 1;
    }
    if (final == 'm' && !prefix && intermediates.empty()) {
        sgr(groups);
        last_ = 0;
        return;
    }
    if (subParameters) {
        unknown_.push_back(whole);
        return;
    }
    if (prefix == '>' || !intermediates.empty() || final == 'c' || final == 'n' ||
        (prefix == '?' && final == 'p')) {
        query(prefix, intermediates, p, final);
        last_ = 0;
        return;
    }
    const bool priv = prefix == '?';
    if (prefix && !priv) {
        unknown_.push_back(whole);
        return;
    }
    auto arg = [&](size_t i, int otherwise) { return i < p.size() && p[i] >= 0 ? p[i] : otherwise; };
    auto moved = [&] {
        ++moves_;
        wrapPending_ = false;
        row_ = std::clamp(row_, 0, rows_ - 1);
        col_ = std::clamp(col_, 0, columns_ - 1);
    };

    if (priv) {
        if (final != 'h' && final != 'l') {
            unknown_.push_back(whole);
            return;
        }
        for (int m : p) {
            if (m == 1049 && profile_.alternateScreen && privateMode(1049) != (final == 'h')) switchScreen(final == 'h');
            modes_[m] = final == 'h';
        }
        last_ = 0;
        return;
    }
    switch (final) {
    case 'H':
    case 'f':
        row_ = arg(0, 1) - 1;
        col_ = arg(1, 1) - 1;
        moved();
        break;
    case 'G':
        col_ = arg(0, 1) - 1;
        moved();
        break;
    case 'd':
        row_ = arg(0, 1) - 1;
        moved();
        break;
    case 'C':
        col_ += arg(0, 1);
        moved();
        break;
    case 'D':
        col_ -= arg(0, 1);
        moved();
        break;
    case 'A':
        row_ -= arg(0, 1);
        moved();
        break;
    case 'B':
        row_ += arg(0, 1);
        moved();
        break;
    case 'J':
        switch (arg(0, 0)) {
        case 0: erase(row_, col_, rows_, 0); break;
        case 1: erase(0, 0, row_, col_ + 1); break;
        default: erase(0, 0, rows_, 0); break;
        }
        break;
    case 'K':
        switch (arg(0, 0)) {
        case 0: erase(row_, col_, row_, columns_); break;
        case 1: erase(row_, 0, row_, col_ + 1); break;
        default: erase(row_, 0, row_, columns_); break;
        }
        break;
    case 'r':  // scrolling region: only the whole screen is modelled
        if (arg(0, 1) != 1 || arg(1, rows_) != rows_) unknown_.push_back(whole);
        row_ = col_ = 0;
        moved();
        break;
    case 'h':
    case 'l':
        if (arg(0, 0) == 4) insertMode_ = final == 'h';
        else if (arg(0, 0) != 34) unknown_.push_back(whole);  // 34: the cursor's shape
        break;
    case '@': {  // insert blanks: the rest of the row moves right
        const int n = std::min(std::max(arg(0, 1), 1), columns_ - col_);
        for (int c = columns_ - 1; c >= col_ + n; --c) at(row_, c) = at(row_, c - n);
        for (int c = col_; c < col_ + n; ++c) at(row_, c) = VtCell{U' ', {}, profile_.eraseInBackground ? back_ : VtColour{}};
        wrapPending_ = false;
        break;
    }
    case 't': break;  // window operations (title stack): nothing on the screen changes
    case 'X':  // erase characters: the cursor stays
        erase(row_, col_, row_, std::min(columns_, col_ + std::max(arg(0, 1), 1)));
        wrapPending_ = false;
        break;
    case 'b':
        if (last_ == 0) {
            unknown_.push_back("repeat of nothing");
            break;
        }
        if (!(lastLineDrawing_ ? profile_.repeatLineDrawing : last_ < 0x80 ? profile_.repeatAscii : profile_.repeatAny)) {
            // tmux, for one, repeats nothing after a character beyond ASCII.
            ++repeatsIgnored_;
            break;
        }
        ++repeats_;
        for (int i = arg(0, 1), dec = lastLineDrawing_; i > 0; --i) {
            print(last_);
            lastLineDrawing_ = dec;
        }
        break;
    default: unknown_.push_back(whole); break;
    }
    if (final != 'b') last_ = 0;
}

void VtModel::consoleSgr(const std::vector<std::vector<int>>& groups) {
    for (const auto& g : groups) {
        const int v = g.front() < 0 ? 0 : g.front();
        if (g.size() > 1) {
            unknown_.push_back("SGR " + std::to_string(v) + " with sub-parameters");
        } else if (v == 0) {
            foreBase_ = kConsoleFore;
            backBase_ = kConsoleBack;
            bold_ = blink_ = false;
        } else if (v == 1 || v == 22) {
            bold_ = v == 1;
        } else if (v == 5 || v == 25) {
            blink_ = v == 5;
            if (blink_ && !profile_.blinkBrightBackground) unknown_.push_back("SGR 5, which blinks here");
        } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
            foreBase_ = {VtColour::Ansi, static_cast<uint32_t>(v % 10)};
            if (v >= 90) bold_ = true;
        } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
            backBase_ = {VtColour::Ansi, static_cast<uint32_t>(v % 10)};
        } else if (v == 39 || v == 49) {
            (v == 39 ? foreBase_ : backBase_) = v == 39 ? kConsoleFore : kConsoleBack;
        } else if (v == 10 || v == 11) {
            // Its character-set mappings, which UTF-8 output does not use.
        } else {
            unknown_.push_back("SGR " + std::to_string(v) + " on the Linux console");
        }
    }
    auto shown = [](const VtColour& base, bool bright) {
        return VtColour{VtColour::Ansi, base.value + (bright ? 8u : 0u)};
    };
    fore_ = shown(foreBase_, bold_);
    back_ = shown(backBase_, blink_ && profile_.blinkBrightBackground);
}

void VtModel::sgr(const std::vector<std::vector<int>>& groups) {
    if (profile_.linuxConsoleSgr) return consoleSgr(groups);
    // Colours come as 38;5;n or 38;2;r;g;b, or with colons inside one
    // parameter: 38:5:n, 38:2:r:g:b or 38:2::r:g:b (an empty colour space).
    std::vector<int> flat;
    for (size_t i = 0; i < groups.size(); ++i) {
        const std::vector<int>& g = groups[i];
        const int v = g.front() < 0 ? 0 : g.front();
        auto colour = [&](VtColour c) {
            if (v == 38) fore_ = c;
            else back_ = c;
        };
        if ((v == 38 || v == 48) && g.size() > 1) {
            if (g[1] == 5 && g.size() == 3) {
                colour({VtColour::Indexed, static_cast<uint32_t>(g[2])});
            } else if (g[1] == 2 && (g.size() == 5 || g.size() == 6)) {
                const size_t at = g.size() - 3;
                colour({VtColour::Rgb, static_cast<uint32_t>(g[at] << 16 | g[at + 1] << 8 | g[at + 2])});
            } else {
                unknown_.push_back("SGR " + std::to_string(v) + " with sub-parameters");
            }
            continue;
        }
        if (g.size() > 1) {
            unknown_.push_back("SGR " + std::to_string(v) + " with sub-parameters");
            continue;
        }
        if (v == 0) {
            fore_ = back_ = {};
        } else if (v >= 30 && v <= 37) {
            fore_ = {VtColour::Ansi, static_cast<uint32_t>(v - 30)};
        } else if (v >= 90 && v <= 97) {
            fore_ = {VtColour::Ansi, static_cast<uint32_t>(v - 90 + 8)};
        } else if (v >= 40 && v <= 47) {
            back_ = {VtColour::Ansi, static_cast<uint32_t>(v - 40)};
        } else if (v >= 100 && v <= 107) {
            back_ = {VtColour::Ansi, static_cast<uint32_t>(v - 100 + (profile_.brightBackgroundDark ? 0 : 8))};
        } else if (v == 39) {
            fore_ = {};
        } else if (v == 49) {
            back_ = {};
        } else if ((v == 38 || v == 48) && i + 2 < groups.size() && groups[i + 1].front() == 5) {
            colour({VtColour::Indexed, static_cast<uint32_t>(groups[i + 2].front())});
            i += 2;
        } else if ((v == 38 || v == 48) && i + 4 < groups.size() && groups[i + 1].front() == 2) {
            colour({VtColour::Rgb, static_cast<uint32_t>(groups[i + 2].front() << 16 | groups[i + 3].front() << 8 |
                                                         groups[i + 4].front())});
            i += 4;
        } else {
            unknown_.push_back("SGR " + std::to_string(v));
        }
    }
}

namespace {

std::string colourReport(const VtColour& c, int base) {
    switch (c.kind) {
    case VtColour::Default: return "";
    case VtColour::Ansi:
        return ";" + std::to_string(c.value < 8 ? base + static_cast<int>(c.value) : base + 60 + static_cast<int>(c.value) - 8);
    case VtColour::Indexed: return ";" + std::to_string(base + 8) + ":5:" + std::to_string(c.value);
    case VtColour::Rgb:
        return ";" + std::to_string(base + 8) + ":2::" + std::to_string(c.value >> 16) + ":" +
               std::to_string(c.value >> 8 & 255) + ":" + std::to_string(c.value & 255);
    }
    return "";
}

std::string hex(std::string_view s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char ch : s) {
        out += digits[static_cast<unsigned char>(ch) >> 4];
        out += digits[static_cast<unsigned char>(ch) & 15];
    }
    return out;
}

}  // namespace

void VtModel::query(char prefix, std::string_view intermediates, const std::vector<int>& p, char final) {
    const int first = p.empty() || p[0] < 0 ? 0 : p[0];
    auto answer = [&](const char* text) {
        if (text) answers_ += text;
    };
    if (!prefix && intermediates.empty() && final == 'n' && first == 6) {
        if (profile_.answersPosition)
            answers_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) + "R";
    } else if (!prefix && intermediates.empty() && final == 'c' && first == 0) {
        answer(profile_.da1);
    } else if (prefix == '>' && intermediates.empty() && final == 'c' && first == 0) {
        answer(profile_.da2);
    } else if (prefix == '>' && intermediates.empty() && final == 'q' && first == 0) {
        if (profile_.version) answers_ += std::string("\x1bP>|") + profile_.version + "\x1b\\";
    } else if (prefix == '?' && intermediates == "$" && final == 'p') {
        if (profile_.syncReport < 0) return;
        const int mode = p.empty() ? -1 : p[0];
        int value = 0;
        if (mode == 2026) value = privateMode(2026) ? 1 : profile_.syncReport;
        else if (modes_.count(mode)) value = privateMode(mode) ? 1 : 2;
        else if (profile_.escapeKeyModes && (mode == 1036 || mode == 1039)) value = 2;
        answers_ += "\x1b[?" + std::to_string(mode) + ";" + std::to_string(value) + "$y";
    } else if (profile_.linuxConsoleSgr && prefix == '?' && intermediates.empty() && final == 'c') {
        // The Linux console's cursor shape (CSI ? n c): nothing to answer.
    } else {
        unknown_.push_back(std::string("query CSI ") + (prefix ? std::string(1, prefix) : "") + std::string(intermediates) +
                           final);
    }
}

void VtModel::dcs(std::string_view body) {
    if (body == "$qm") {  // DECRQSS: the current SGR
        if (profile_.reportsSgr)
            answers_ += "\x1bP1$r0" + colourReport(fore_, 30) + colourReport(back_, 40) + "m\x1b\\";
    } else if (body.substr(0, 2) == "+q") {  // XTGETTCAP
        if (body.substr(2) == hex("colors") && profile_.colors)
            answers_ += "\x1bP1+r" + hex("colors") + "=" + hex(profile_.colors) + "\x1b\\";
        else if (profile_.colors)
            answers_ += "\x1bP0+r\x1b\\";
    } else {
        unknown_.push_back("DCS " + std::string(body));
    }
}

namespace {
// Code page 0 shows as a space too.
char32_t shownAs(uint8_t ch) { return rt::cp437::toUtf8(ch) == " " ? U' ' : rt::cp437::toUnicode(ch); }
}  // namespace

void shownInSevenBits(uint8_t ch, VtColour& fore, VtColour& back, char32_t& shown) {
    if (ch == rt::cp437::kFullBlock) {
        back = fore;
        shown = U' ';
        return;
    }
    if (ch == rt::cp437::kDarkShade) {
        std::swap(fore, back);
        ch = rt::cp437::kLightShade;
    }
    const rt::term::SevenBitGlyph& g = rt::term::sevenBitGlyph(ch);
    shown = g.lineDrawing ? decLineDrawing(static_cast<uint8_t>(g.byte)) : static_cast<char32_t>(g.byte);
}

std::string compareWithFrame(const VtModel& vt, const rt::TextScreen& frame, ColourMode mode, int originRow,
                             int originCol) {
    std::string diffs;
    int count = 0;
    for (int r = 0; r < frame.height(); ++r) {
        for (int c = 0; c < frame.width(); ++c) {
            const rt::Cell want = frame.at(r, c);
            const VtCell& got = vt.cell(originRow + r, originCol + c);
            VtColour fore = expectedColour(want.attr.fore(), mode);
            VtColour back = expectedColour(want.attr.back(), mode);
            char32_t shown = shownAs(want.ch);
            if (!vt.decodesUtf8()) shownInSevenBits(want.ch, fore, back, shown);
            if (looksLike(got, shown, fore, back)) continue;
            if (++count > 20) continue;
            char buf[160];
            std::snprintf(buf, sizeof buf, "(%d,%d): want U+%04X %s on %s, got U+%04X %s on %s\n", r, c,
                          static_cast<unsigned>(rt::cp437::toUnicode(want.ch)), describe(fore).c_str(),
                          describe(back).c_str(), static_cast<unsigned>(got.ch), describe(got.fore).c_str(),
                          describe(got.back).c_str());
            diffs += buf;
        }
    }
    if (count > 20) diffs += "... " + std::to_string(count - 20) + " more\n";
    return diffs;
}

}  // namespace testing_support
