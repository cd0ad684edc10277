// The input decoder against arbitrary bytes: no crash, no leak, nothing kept
// beyond one sequence, and the same events (and replies, while the
// start-up queries are outstanding) however the bytes are split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "rt/internal/terminal_input.h"

using rt::InputEvent;
using rt::term::InputDecoder;
using rt::term::Query;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Every mouse event on a real cell; every key a key, and one with Alt (as
// 8-bit Meta gives) no character.
void checkEvents(const std::vector<InputEvent>& events) {
    for (const auto& ev : events) {
        if (const auto* m = std::get_if<rt::MouseEvent>(&ev)) check(m->row >= 0 && m->col >= 0);
        if (const auto* k = std::get_if<rt::KeyEvent>(&ev)) {
            check(k->code != 0 || k->ch != 0);
            check(!(k->shift & rt::shiftAlt) || k->ch == 0);
        }
    }
}

// As the terminal sets the decoder up after sending its queries.
void expectAnswers(InputDecoder& d) {
    d.setPositionRow(25);
    d.expect(Query::Position, 2);
    for (Query q : {Query::Version, Query::Secondary, Query::Capability, Query::Setting, Query::Primary})
        d.expect(q);
    d.expect(Query::Mode, 3);  // DECRQM 2026, 1036, 1039
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned pattern = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    InputDecoder whole;
    std::vector<InputEvent> wholeEvents;
    whole.feed(bytes, wholeEvents);
    check(whole.pendingBytes() <= InputDecoder::kMaxSequence);

    // Reads that end anywhere give the same events.
    InputDecoder pieces;
    std::vector<InputEvent> pieceEvents;
    for (size_t at = 0, step = 0; at < bytes.size(); ++step) {
        const size_t n = 1 + ((pattern >> (step % 4)) + step) % 7;
        pieces.feed(bytes.substr(at, n), pieceEvents);
        check(pieces.pendingBytes() <= InputDecoder::kMaxSequence);
        at += n;
    }
    check(pieceEvents == wholeEvents);
    checkEvents(wholeEvents);

    // With the escape wait running out now and then.
    InputDecoder waits;
    std::vector<InputEvent> waitEvents;
    for (size_t at = 0; at < bytes.size(); at += 1 + pattern % 5) {
        waits.feed(bytes.substr(at, 1 + pattern % 5), waitEvents);
        if (waits.hasPending() && (at & 3) == 0) waits.flushTimeout(waitEvents);
        check(waits.pendingBytes() <= InputDecoder::kMaxSequence);
    }
    checkEvents(waitEvents);

    // With the queries outstanding (given up on halfway when the pattern
    // says so): the same events and replies whole or in pieces.
    const bool expire = pattern & 0x80;
    InputDecoder asked, askedPieces;
    expectAnswers(asked);
    expectAnswers(askedPieces);
    std::vector<InputEvent> askedEvents, askedPieceEvents;
    const size_t half = bytes.size() / 2;
    asked.feed(bytes.substr(0, half), askedEvents);
    if (expire) asked.expire();
    asked.feed(bytes.substr(half), askedEvents);
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (expire && at == half) askedPieces.expire();
        askedPieces.feed(bytes.substr(at, 1), askedPieceEvents);
        check(askedPieces.pendingBytes() <= InputDecoder::kMaxSequence);
    }
    check(askedEvents == askedPieceEvents);
    check(asked.takeReplies() == askedPieces.takeReplies());
    checkEvents(askedEvents);
    return 0;
}
