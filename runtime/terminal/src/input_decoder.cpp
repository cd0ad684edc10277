#include "rt/internal/terminal_input.h"

#include <optional>

#include "key_tables.h"
#include "rt/cp437.h"
#include "rt/internal/terminal_sequences.h"

namespace rt::term {

namespace {

constexpr uint8_t kEsc = seq::kEsc;
constexpr uint8_t kCancel = seq::kCan, kSubstitute = seq::kSub;
constexpr int kMaxParam = 9999;  // larger numbers mean nothing to us; capping keeps ints sane

bool isParamByte(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool isFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The parameters of a CSI body ("1;5" -> {1, 5}); empty ones are 0 and a
// sub-parameter after ':' is ignored.
struct Params {
    int values[8] = {};
    int count = 0;
    int operator[](int i) const { return i < count ? values[i] : 0; }
};

Params parseParams(std::string_view body) {
    Params p;
    int value = 0;
    bool sub = false;
    for (char c : body) {
        if (c == ';') {
            if (p.count < 8) p.values[p.count++] = value;
            value = 0;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9' && !sub) {
            value = value * 10 + (c - '0');
            if (value > kMaxParam) value = kMaxParam;
        }
    }
    if (p.count < 8) p.values[p.count++] = value;
    return p;
}

// The strings a terminal answers with, by how they begin after ESC P.
struct StringReply {
    std::string_view prefix;
    Query query;
};
constexpr StringReply kStringReplies[] = {
    {seq::kXtversionReply, Query::Version},  {seq::kXtgettcapFound, Query::Capability},
    {seq::kXtgettcapUnknown, Query::Capability}, {seq::kDecrqssValid, Query::Setting},
    {seq::kDecrqssInvalid, Query::Setting},
};

// How a mouse report tells a press from a release: SGR by its final; the
// X10 form not at all, but for button 3 ("released, which one unknown").
enum class MouseReport { SgrPress, SgrRelease, X10 };

// Both report forms, from the button byte and the 0-based cell.
std::optional<MouseEvent> mouseEvent(int b, int col, int row, MouseReport form) {
    if (b < 0 || col < 0 || row < 0 || (b & 128)) return std::nullopt;  // buttons 8 and up
    const bool x10 = form == MouseReport::X10, released = form == MouseReport::SgrRelease;
    static constexpr MouseButton kButtons[] = {MouseButton::Left, MouseButton::Middle, MouseButton::Right,
                                               MouseButton::None};
    MouseEvent m;
    m.row = row;
    m.col = col;
    m.shift = shiftForMouse(b);
    const int button = b & 3;
    m.button = kButtons[button];
    if (b & 64) {
        if (released || button > 1) return std::nullopt;  // horizontal wheel, or a wheel "release"
        m.action = button == 0 ? MouseAction::WheelUp : MouseAction::WheelDown;
        m.button = MouseButton::None;
    } else if (b & 32) {
        if (x10 && button == 3) return std::nullopt;
        m.action = button == 3 ? MouseAction::Move : MouseAction::Drag;
    } else {
        m.action = released || (x10 && button == 3) ? MouseAction::Release : MouseAction::Press;
    }
    return m;
}

// How each UTF-8 lead byte goes on: the continuation bytes it needs, the
// bits of the code point it holds, and the range of the first continuation
// byte. A byte 0x80-0xFF that begins no sequence (or whose sequence breaks
// off) is not text but a key with Meta: xterm and mlterm as they come, and
// tmux and GNU screen inside them, send Alt+W as 0xF7 where the locale is
// not UTF-8. Where it is they send U+00F7, so a character U+0080-U+00FF
// means Meta as well. Nothing here takes text, so no typed character is
// lost to this.
struct Utf8Lead {
    uint8_t from, to;  // the lead bytes
    int need;
    uint8_t payload;
    uint8_t low, high;
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 1, 0x1F, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0x0F, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x0F, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x0F, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x0F, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x07, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x07, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x07, 0x80, 0x8F},
};

const Utf8Lead* utf8Lead(uint8_t b) {
    for (const Utf8Lead& l : kUtf8Leads)
        if (b >= l.from && b <= l.to) return &l;
    return nullptr;
}

}  // namespace

bool InputDecoder::awaitingAny() const {
    for (int n : outstanding_)
        if (n > 0) return true;
    return false;
}

bool InputDecoder::awaitingString() const {
    return awaiting(Query::Version) || awaiting(Query::Capability) || awaiting(Query::Setting);
}

void InputDecoder::expire() {
    for (int& n : outstanding_) n = 0;
}

std::vector<TerminalReply> InputDecoder::takeReplies() {
    std::vector<TerminalReply> r;
    r.swap(replies_);
    return r;
}

void InputDecoder::reply(Query q) {
    int& n = outstanding_[static_cast<int>(q)];
    if (n == 0) return;  // asked for no more, or given up on: consumed all the same
    --n;
    replies_.push_back(TerminalReply{q, seq_});
    // A terminal answers in order, so whatever came before DA1 unanswered never will be.
    if (q == Query::Primary) expire();
}

void InputDecoder::feed(std::string_view bytes, std::vector<InputEvent>& out) {
    out_ = &out;
    for (char c : bytes) byte(static_cast<uint8_t>(c));
    out_ = nullptr;
}

int InputDecoder::timeoutMs() const {
    switch (state_) {
    case State::Ground: return inPaste_ ? kPasteWaitMs : -1;
    case State::Escape: return kEscapeWaitMs;
    case State::Csi:
    case State::Ss3: return seq_.size() == 1 ? kEscapeWaitMs : kSequenceWaitMs;
    case State::Dcs: return replyBegun() ? kSequenceWaitMs : kEscapeWaitMs;
    case State::Utf8: return seq_.size() == 1 ? kEscapeWaitMs : kSequenceWaitMs;
    default: return kSequenceWaitMs;
    }
}

void InputDecoder::flushTimeout(std::vector<InputEvent>& out) {
    out_ = &out;
    switch (state_) {
    case State::Ground:
        inPaste_ = false;
        break;
    case State::Escape:
        emitKey(KeyEvent{keyEscape, 0, 0}, false);
        break;
    case State::Csi:
    case State::Ss3:
        // ESC [ alone is Alt+[ typed; a longer fragment is a cut-off sequence.
        if (seq_.size() == 1) {
            emitEscapePrefix();
            emitKey(keyForByte(static_cast<uint8_t>(seq_[0])), true);
        }
        break;
    case State::Utf8:
        // A lead byte alone was Meta and a key; a character cut off is dropped.
        if (seq_.size() == 1) retypeAsMeta();
        break;
    case State::Dcs:
    case State::DcsEscape:
        // A string that never began as a reply does was typed; a reply cut off is dropped.
        if (!replyBegun()) {
            const bool escapeTyped = state_ == State::DcsEscape;
            retypeString();
            if (escapeTyped) emitKey(KeyEvent{keyEscape, 0, 0}, false);
        }
        break;
    default:
        break;
    }
    reset();
    out_ = nullptr;
}

void InputDecoder::reset() {
    state_ = State::Ground;
    seq_.clear();
    utf8Alt_ = false;
    utf8Need_ = 0;
    emitEscapePrefix();  // nothing took it as Alt
}

void InputDecoder::emit(const InputEvent& ev) {
    // Pasted text is never taken as keys: it could press buttons or close forms.
    if (!inPaste_) out_->push_back(ev);
}

// An ESC before ESC that began no key sequence after all was the Esc key.
void InputDecoder::emitEscapePrefix() {
    if (!altPrefix_) return;
    altPrefix_ = false;
    emitKey(KeyEvent{keyEscape, 0, 0}, false);
}

// A key that ESC ESC made Alt.
void InputDecoder::emitPrefixedKey(KeyEvent k) {
    if (k.code == 0) return;  // no key: the ESC stays the Esc key
    const bool alt = altPrefix_;
    altPrefix_ = false;
    emitKey(k, alt);
}

void InputDecoder::emitKey(KeyEvent k, bool alt) {
    if (k.code == 0 && (k.ch == 0 || alt)) return;
    if (alt) {
        k.shift = static_cast<int16_t>(k.shift | shiftAlt);
        k.ch = 0;
    }
    emit(k);
}

void InputDecoder::byte(uint8_t b) {
    switch (state_) {
    case State::Ground: return ground(b);
    case State::Escape: return escape(b);
    case State::Csi: return csi(b);
    case State::SkipCsi:
        if (isFinal(b)) reset();
        else if (!isParamByte(b) && !isIntermediate(b)) {
            reset();
            ground(b);
        }
        return;
    case State::Ss3: return ss3(b);
    case State::LinuxFunction:
        if (b >= 'A' && b <= 'E') emitPrefixedKey(KeyEvent{static_cast<int16_t>(keyF1 + (b - 'A')), 0, 0});
        reset();
        return;
    case State::X10Mouse:
        seq_.push_back(static_cast<char>(b));
        if (seq_.size() == 5) dispatchX10();  // "[M" and three bytes
        return;
    case State::Utf8: return utf8(b);
    case State::Dcs:
    case State::DcsEscape: return dcs(b);
    }
}

void InputDecoder::ground(uint8_t b) {
    if (b == kEsc) {
        state_ = State::Escape;
        return;
    }
    if (b >= 0x80) return startUtf8(b, false);
    emitKey(keyForByte(b), false);
}

void InputDecoder::escape(uint8_t b) {
    if (b == seq::kCsiByte || b == seq::kSs3Byte) {
        // altPrefix_ stays: after ESC ESC this is Alt and the key.
        state_ = b == seq::kCsiByte ? State::Csi : State::Ss3;
        seq_.assign(1, static_cast<char>(b));
        return;
    }
    if (b == kEsc) {
        // ESC ESC: Alt where a key sequence follows (rxvt's Alt+F4, Alt+Down),
        // else the Esc key; of three the first is Esc in any case.
        emitEscapePrefix();
        altPrefix_ = true;
        return;
    }
    emitEscapePrefix();
    if (b == seq::kDcsByte && awaitingString()) {
        state_ = State::Dcs;
        seq_.assign(1, seq::kDcsByte);
        return;
    }
    reset();
    if (b >= 0x80) return startUtf8(b, true);
    emitKey(keyForByte(b), true);
}

void InputDecoder::csi(uint8_t b) {
    if (seq_.size() == 1 && b == seq::kLinuxFunction) {
        seq_.clear();
        state_ = State::LinuxFunction;
        return;
    }
    if (seq_.size() == 1 && b == seq::kX10Mouse) {
        emitEscapePrefix();
        seq_.push_back(seq::kX10Mouse);
        state_ = State::X10Mouse;
        return;
    }
    if (b == seq::kRxvtShiftFinal && endsRxvtKey()) {
        // Elsewhere an intermediate byte, here the last of rxvt's Shift+key.
        dispatchCsi(b);
        reset();
        return;
    }
    if (isParamByte(b) || isIntermediate(b)) {
        if (seq_.size() >= kMaxSequence) {
            reset();
            state_ = State::SkipCsi;
            return;
        }
        seq_.push_back(static_cast<char>(b));
        return;
    }
    if (isFinal(b)) {
        dispatchCsi(b);
        reset();
        return;
    }
    // Anything else breaks the sequence off; the byte counts on its own.
    reset();
    ground(b);
}

void InputDecoder::ss3(uint8_t b) {
    if ((b >= '0' && b <= '9') || b == ';') {
        if (seq_.size() >= 8) {
            reset();
            return;
        }
        seq_.push_back(static_cast<char>(b));
        return;
    }
    if (isFinal(b)) {
        dispatchSs3(b);
        reset();
        return;
    }
    reset();
    ground(b);
}

// Whether the string so far is, or may still become, one of the replies.
bool InputDecoder::replyPossible() const {
    const std::string_view body = std::string_view(seq_).substr(1);
    for (const StringReply& r : kStringReplies)
        if (body.starts_with(r.prefix) || r.prefix.starts_with(body)) return true;
    return false;
}

bool InputDecoder::replyBegun() const {
    const std::string_view body = std::string_view(seq_).substr(1);
    for (const StringReply& r : kStringReplies)
        if (body.starts_with(r.prefix)) return true;
    return false;
}

// ESC P and what came after it were keys after all (Alt+Shift+P first).
void InputDecoder::retypeString() {
    const std::string typed = seq_.substr(1);
    reset();
    emitKey(keyForByte('P'), true);
    for (char c : typed) byte(static_cast<uint8_t>(c));
}

void InputDecoder::dcs(uint8_t b) {
    if (state_ == State::DcsEscape) {
        if (b == seq::kStByte) {
            dispatchDcs();
            reset();
            return;
        }
        // Any other escape ends the string unfinished; the escape counts on its own.
        if (replyBegun()) reset();
        else retypeString();
        state_ = State::Escape;
        escape(b);
        return;
    }
    if (b == kEsc) {
        state_ = State::DcsEscape;
    } else if (b == kCancel || b == kSubstitute) {
        reset();
    } else if (seq_.size() < kMaxSequence) {
        seq_.push_back(static_cast<char>(b));  // the rest of an overlong string is dropped
        if (!replyPossible()) retypeString();
    }
}

void InputDecoder::dispatchDcs() {
    const std::string_view body = std::string_view(seq_).substr(1);
    for (const StringReply& r : kStringReplies)
        if (body.starts_with(r.prefix)) return reply(r.query);
}

// The replies that are plainly replies, and the position where one is
// awaited; true when the sequence was one (and is consumed).
bool InputDecoder::dispatchReply(std::string_view body, uint8_t final) {
    if (final == seq::kDaFinal && body.starts_with(seq::kDa1Reply)) {
        seq_.push_back(seq::kDaFinal);
        reply(Query::Primary);
        return true;
    }
    if (final == seq::kDaFinal && body.starts_with(seq::kDa2Reply)) {
        seq_.push_back(seq::kDaFinal);
        reply(Query::Secondary);
        return true;
    }
    const std::string_view decrpm = seq::kDecrpmFinal;  // "$y": '$' ends the body
    if (final == decrpm[1] && body.starts_with(seq::kDa1Reply) && body.back() == decrpm[0]) {
        seq_.push_back(decrpm[1]);
        reply(Query::Mode);
        return true;
    }
    if (final == seq::kCprFinal && positionRow_ > 1 && awaiting(Query::Position)) {
        for (char c : body)
            if (!((c >= '0' && c <= '9') || c == ';')) return false;
        const Params p = parseParams(body);
        if (p.count != 2 || p[0] != positionRow_) return false;
        seq_.push_back(seq::kCprFinal);
        reply(Query::Position);
        return true;
    }
    return false;
}

void InputDecoder::startUtf8(uint8_t lead, bool alt) {
    const Utf8Lead* l = utf8Lead(lead);
    if (!l) return emitMeta(lead);  // no sequence begins so: a byte of its own
    state_ = State::Utf8;
    utf8Need_ = l->need;
    utf8Code_ = lead & l->payload;
    utf8Alt_ = alt;
    seq_.assign(1, static_cast<char>(lead));
}

void InputDecoder::utf8(uint8_t b) {
    // The first continuation byte has a narrower range after some leads
    // (no overlong forms, no surrogates, nothing past U+10FFFF).
    const Utf8Lead* l = utf8Lead(static_cast<uint8_t>(seq_[0]));
    const bool first = seq_.size() == 1;
    if (b < (first ? l->low : 0x80) || b > (first ? l->high : 0xBF)) {
        // Not UTF-8 after all: every byte so far was typed with Meta.
        retypeAsMeta();
        byte(b);
        return;
    }
    utf8Code_ = (utf8Code_ << 6) | (b & 0x3F);
    seq_.push_back(static_cast<char>(b));
    if (--utf8Need_ > 0) return;
    const bool alt = utf8Alt_;
    const char32_t code = utf8Code_;
    reset();
    if (code <= 0xFF && eightBitMeta_) return emitMeta(static_cast<uint8_t>(code));
    const uint8_t ch = cp437::fromUnicode(code);
    if (ch == '?') return;  // not on the code page
    emitKey(KeyEvent{0, 0, ch}, alt);
}

// A terminal that sends Meta as the eighth bit: the key of the byte 0x80
// lower, with Alt. One that sends Meta as ESC meant the Latin-1 character.
void InputDecoder::emitMeta(uint8_t b) {
    if (eightBitMeta_) return emitKey(keyForByte(static_cast<uint8_t>(b & 0x7F)), true);
    const uint8_t ch = cp437::fromUnicode(b);
    if (ch != '?') emitKey(KeyEvent{0, 0, ch}, false);
}

void InputDecoder::retypeAsMeta() {
    const std::string typed = seq_;
    reset();
    for (char c : typed) emitMeta(static_cast<uint8_t>(c));
}

void InputDecoder::dispatchCsi(uint8_t final) {
    std::string_view body(seq_);
    body.remove_prefix(1);  // the '['
    // Only a key takes Alt from an ESC before it; before a reply or a
    // report that ESC was the Esc key (sent by reset()).
    if (dispatchReply(body, final)) return;
    const bool mouse = !body.empty() && body.front() == seq::kSgrMouse;
    if (mouse) {
        emitEscapePrefix();
        body.remove_prefix(1);
    }
    for (char c : body)
        if (!((c >= '0' && c <= '9') || c == ';' || c == ':')) return;  // private or intermediate: not ours
    const Params p = parseParams(body);

    if (mouse) {
        if ((final != seq::kMousePress && final != seq::kMouseRelease) || p.count < 3) return;
        const auto form = final == seq::kMousePress ? MouseReport::SgrPress : MouseReport::SgrRelease;
        if (const auto m = mouseEvent(p[0], p[1] - 1, p[2] - 1, form)) emit(*m);
        return;
    }

    if (final == seq::kKeyFinal && p[0] == seq::kPasteBegins) {
        emitEscapePrefix();  // typed before the paste began
        inPaste_ = true;
        return;
    }
    if (final == seq::kKeyFinal && p[0] == seq::kPasteEnds) {
        inPaste_ = false;
        return;
    }
    if (const int16_t shift = shiftForKeyFinal(final); shift >= 0) {
        const KeyEvent k = keyForTilde(p[0]);
        emitPrefixedKey(KeyEvent{k.code, static_cast<int16_t>(k.shift | shift | shiftForModifier(p[1])), 0});
        return;
    }
    const bool bare = p.count == 1 && p[0] == 0;
    if (final == 'Z' && bare) return emitPrefixedKey(KeyEvent{keyTab, shiftShift, 0});
    if (const int16_t arrow = keyForRxvtArrow(final); arrow && body.empty())
        return emitPrefixedKey(KeyEvent{arrow, shiftShift, 0});
    const int16_t code = keyForFinal(final);
    if (code == 0) return;
    // "CSI A" or "CSI 1;m A"; anything else with a letter is a report we never asked for.
    if (bare) return emitPrefixedKey(KeyEvent{code, 0, 0});
    if (p.count == 2 && p[0] == 1) return emitPrefixedKey(KeyEvent{code, shiftForModifier(p[1]), 0});
}

// Whether the CSI sequence so far is the number of a key (rxvt's "CSI 3 $"
// and the like end there).
bool InputDecoder::endsRxvtKey() const {
    const std::string_view body = std::string_view(seq_).substr(1);
    if (body.empty() || body.size() > 2) return false;
    for (char c : body)
        if (c < '0' || c > '9') return false;
    return keyForTilde(parseParams(body)[0]).code != 0;
}

void InputDecoder::dispatchSs3(uint8_t final) {
    std::string_view body(seq_);
    body.remove_prefix(1);  // the 'O'
    if (const int16_t arrow = keyForRxvtArrow(final); arrow && body.empty())
        return emitPrefixedKey(KeyEvent{arrow, shiftCtrl, 0});
    int16_t code = keyForFinal(final);
    if (final == 'M') code = keyEnter;  // the keypad's Enter
    if (code == 0) return;
    // Some terminals put the modifier straight after SS3 ("ESC O 5 A").
    const Params p = parseParams(body);
    const int modifier = p.count >= 2 ? p[1] : p[0];
    emitPrefixedKey(KeyEvent{code, shiftForModifier(modifier), 0});
}

void InputDecoder::dispatchX10() {
    const int b = static_cast<uint8_t>(seq_[2]) - 32;
    const int col = static_cast<uint8_t>(seq_[3]) - 33;
    const int row = static_cast<uint8_t>(seq_[4]) - 33;
    reset();
    if (const auto m = mouseEvent(b, col, row, MouseReport::X10)) emit(*m);
}

}  // namespace rt::term
