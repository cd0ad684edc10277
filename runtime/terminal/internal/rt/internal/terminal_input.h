// Bytes from a VT-family terminal to input events and to the terminal's
// replies to our queries. Pure and incremental: a read may end anywhere,
// even in the middle of a sequence, and the rest is kept (bounded) until
// the next feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rt/input.h"

namespace rt::term {

// The queries a terminal may answer, each answered by one kind of reply.
enum class Query : uint8_t {
    Position,    // CPR: CSI row;col R
    Version,     // XTVERSION: DCS > | text ST
    Secondary,   // DA2: CSI > ... c
    Capability,  // XTGETTCAP: DCS 1 + r ... ST (0 + r when unknown)
    Mode,        // DECRQM: CSI ? mode ; value $ y
    Setting,     // DECRQSS: DCS 1 $ r ... ST (0 $ r when refused)
    Primary,     // DA1: CSI ? ... c; every terminal answers it, so it comes last
};
constexpr int kQueryKinds = 7;

// A reply to a query still outstanding: its bytes after the ESC, without
// the string terminator ("[25;5R", "P>|name(1.0)").
struct TerminalReply {
    Query query;
    std::string text;
    friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

class InputDecoder {
public:
    // Longest escape sequence kept; anything longer is skipped to its end.
    static constexpr size_t kMaxSequence = 64;
    // How long a lone ESC (or ESC [, which may be Alt+[) waits for the
    // rest of a sequence.
    static constexpr int kEscapeWaitMs = 25;
    // How long a sequence that is plainly under way waits for its rest: a
    // slow link may split it, and its tail must not turn into typed keys.
    static constexpr int kSequenceWaitMs = 250;
    // A paste whose end marker never comes stops swallowing keys after this.
    static constexpr int kPasteWaitMs = 1000;

    // Appends the events the bytes complete to `out`.
    void feed(std::string_view bytes, std::vector<InputEvent>& out);

    // How long the caller may wait for more bytes before calling
    // flushTimeout(); -1 when nothing is pending (wait for ever).
    int timeoutMs() const;
    // The wait ran out: a lone ESC becomes the Esc key, an unfinished
    // sequence is dropped, an unterminated paste ends.
    void flushTimeout(std::vector<InputEvent>& out);

    // Queries sent and not yet answered. While one is outstanding its
    // replies are taken as replies, where they could otherwise be keys:
    // ESC P starts a string (and is not Alt+Shift+P) and CSI row;col R on
    // `positionRow` (1-based; never 1) is a position, not a modified F3.
    void expect(Query q, int count = 1) { outstanding_[static_cast<int>(q)] += count; }
    void setPositionRow(int row) { positionRow_ = row; }
    // Gives up on every query still outstanding (the DA1 reply does this too).
    void expire();
    bool awaiting(Query q) const { return outstanding_[static_cast<int>(q)] > 0; }
    bool awaitingAny() const;
    // The replies decoded so far, oldest first; taking them clears the list.
    std::vector<TerminalReply> takeReplies();

    // Whether a character U+0080-U+00FF, or a byte that begins no UTF-8
    // sequence, is a key with Meta (the default) or the character itself:
    // once the terminal sends Meta as ESC, an accented letter is a letter.
    void setEightBitMeta(bool on) { eightBitMeta_ = on; }

    bool hasPending() const { return timeoutMs() >= 0; }
    size_t pendingBytes() const { return seq_.size(); }
    bool inPaste() const { return inPaste_; }

private:
    enum class State : uint8_t { Ground, Escape, Csi, SkipCsi, Ss3, LinuxFunction, X10Mouse, Utf8, Dcs, DcsEscape };

    void byte(uint8_t b);
    void ground(uint8_t b);
    void escape(uint8_t b);
    void csi(uint8_t b);
    void ss3(uint8_t b);
    void utf8(uint8_t b);
    void startUtf8(uint8_t lead, bool alt);
    void emitMeta(uint8_t b);
    void retypeAsMeta();
    void dispatchCsi(uint8_t final);
    void dispatchSs3(uint8_t final);
    void dispatchX10();
    void dcs(uint8_t b);
    void dispatchDcs();
    bool dispatchReply(std::string_view body, uint8_t final);
    void reply(Query q);
    bool awaitingString() const;
    bool replyPossible() const;
    bool replyBegun() const;
    void retypeString();
    void emit(const InputEvent& ev);
    void emitKey(KeyEvent k, bool alt);
    void emitEscapePrefix();
    void emitPrefixedKey(KeyEvent k);
    bool endsRxvtKey() const;
    void reset();

    State state_ = State::Ground;
    std::string seq_;          // bytes of the unfinished sequence after ESC (or the UTF-8 lead)
    int utf8Need_ = 0;         // continuation bytes still due
    char32_t utf8Code_ = 0;
    // ESC ESC came before the sequence in progress: Alt if it is a key, else
    // the Esc key, which reset() sends where nothing took it.
    bool altPrefix_ = false;
    bool utf8Alt_ = false;     // an ESC came before the character in progress (Alt)
    bool inPaste_ = false;
    bool eightBitMeta_ = true;
    std::vector<InputEvent>* out_ = nullptr;
    int outstanding_[kQueryKinds] = {};
    int positionRow_ = 0;
    std::vector<TerminalReply> replies_;
};

}  // namespace rt::term
