#include "support/vt_model.h"

#include <algorithm>
#include <cstdio>

#include "rt/cp437.h"
#include "rt/palette.h"

namespace testing_support {

using rt::term::ColourMode;

VtColour expectedColour(int colour, ColourMode mode) {
    switch (mode) {
    case ColourMode::Ansi16: return {VtColour::Ansi, static_cast<uint32_t>(rt::term::ansiIndex(colour))};
    case ColourMode::Palette256:
        return {VtColour::Indexed, static_cast<uint32_t>(rt::term::nearestPaletteIndex(rt::kCgaPalette[colour]))};
    case ColourMode::TrueColour: {
        const rt::Rgb c = rt::kCgaPalette[colour];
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

VtModel::VtModel(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows) * columns) {}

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
                print(b);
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
            } else if (b == '(') {
                state_ = State::Charset;
            } else {
                unknown_.push_back(std::string("ESC ") + static_cast<char>(b));
                state_ = State::Ground;
            }
            break;
        case State::Charset:
            // ASCII as G0 is what every reset sends; any other set would change the glyphs.
            if (b != 'B') unknown_.push_back(std::string("ESC ( ") + static_cast<char>(b));
            state_ = State::Ground;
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
    VtCell& c = at(row_, col_);
    c.ch = ch;
    c.fore = fore_;
    c.back = back_;
    last_ = ch;
    if (col_ == columns_ - 1) wrapPending_ = true;
    else ++col_;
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
    default: unknown_.push_back("control " + std::to_string(b)); break;
    }
}

void VtModel::erase(int fromRow, int fromCol, int toRow, int toCol) {
    const size_t from = static_cast<size_t>(fromRow) * columns_ + fromCol;
    const size_t to = static_cast<size_t>(toRow) * columns_ + toCol;
    for (size_t i = from; i < to && i < cells_.size(); ++i) cells_[i] = VtCell{U' ', {}, back_};
}

void VtModel::csi(std::string_view params, char final) {
    bool priv = !params.empty() && params.front() == '?';
    if (priv) params.remove_prefix(1);
    std::vector<int> p;
    int value = 0;
    bool any = false;
    for (char c : params) {
        if (c == ';') {
            p.push_back(any ? value : -1);
            value = 0;
            any = false;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else {
            unknown_.push_back("CSI " + std::string(params) + final);
            return;
        }
    }
    p.push_back(any ? value : -1);
    auto arg = [&](size_t i, int otherwise) { return i < p.size() && p[i] >= 0 ? p[i] : otherwise; };
    auto moved = [&] {
        ++moves_;
        wrapPending_ = false;
        row_ = std::clamp(row_, 0, rows_ - 1);
        col_ = std::clamp(col_, 0, columns_ - 1);
    };

    if (priv) {
        if (final != 'h' && final != 'l') {
            unknown_.push_back("CSI ?" + std::string(params) + final);
            return;
        }
        for (int m : p) modes_[m] = final == 'h';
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
        if (arg(0, 1) != 1 || arg(1, rows_) != rows_) unknown_.push_back("CSI " + std::string(params) + final);
        row_ = col_ = 0;
        moved();
        break;
    case 'l':  // insert mode off, which is what the model does anyway
        if (arg(0, 0) != 4) unknown_.push_back("CSI " + std::string(params) + final);
        break;
    case 't': break;  // window operations (title stack): nothing on the screen changes
    case 'X':  // erase characters: the cursor stays
        erase(row_, col_, row_, std::min(columns_, col_ + std::max(arg(0, 1), 1)));
        wrapPending_ = false;
        break;
    case 'm': sgr(p); break;
    case 'b':
        if (last_ == 0 || (last_ >= 0x80 && !repeatAny_)) {
            // tmux, for one, repeats nothing after a character beyond ASCII.
            unknown_.push_back("repeat of nothing or of a character beyond ASCII");
            break;
        }
        ++repeats_;
        for (int i = arg(0, 1); i > 0; --i) print(last_);
        break;
    default: unknown_.push_back("CSI " + std::string(params) + final); break;
    }
    if (final != 'b') last_ = 0;
}

void VtModel::sgr(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
        const int v = p[i] < 0 ? 0 : p[i];
        if (v == 0) {
            fore_ = back_ = {};
        } else if (v >= 30 && v <= 37) {
            fore_ = {VtColour::Ansi, static_cast<uint32_t>(v - 30)};
        } else if (v >= 90 && v <= 97) {
            fore_ = {VtColour::Ansi, static_cast<uint32_t>(v - 90 + 8)};
        } else if (v >= 40 && v <= 47) {
            back_ = {VtColour::Ansi, static_cast<uint32_t>(v - 40)};
        } else if (v >= 100 && v <= 107) {
            back_ = {VtColour::Ansi, static_cast<uint32_t>(v - 100 + 8)};
        } else if (v == 39) {
            fore_ = {};
        } else if (v == 49) {
            back_ = {};
        } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            const VtColour c{VtColour::Indexed, static_cast<uint32_t>(p[i + 2])};
            if (v == 38) fore_ = c;
            else back_ = c;
            i += 2;
        } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            const auto rgb = static_cast<uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
            const VtColour c{VtColour::Rgb, rgb};
            if (v == 38) fore_ = c;
            else back_ = c;
            i += 4;
        } else {
            unknown_.push_back("SGR " + std::to_string(v));
        }
    }
}

std::string compareWithFrame(const VtModel& vt, const rt::TextScreen& frame, ColourMode mode, int originRow,
                             int originCol) {
    std::string diffs;
    int count = 0;
    for (int r = 0; r < frame.height(); ++r) {
        for (int c = 0; c < frame.width(); ++c) {
            const rt::Cell want = frame.at(r, c);
            const VtCell& got = vt.cell(originRow + r, originCol + c);
            const VtColour fore = expectedColour(rt::attrFore(want.attr), mode);
            const VtColour back = expectedColour(rt::attrBack(want.attr), mode);
            if (got.ch == rt::cp437::toUnicode(want.ch) && got.fore == fore && got.back == back) continue;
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
