#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <iterator>

#include "known_terminals.h"
#include "rt/printable.h"
#include "rt/internal/terminal_probe.h"
#include "rt/internal/terminal_sequences.h"
#include "terminfo.h"

namespace rt::term {

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

int toInt(std::string_view s, int otherwise = -1) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() ? v : otherwise;
}

std::vector<std::string_view> split(std::string_view s, std::string_view separators) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || separators.find(s[i]) != std::string_view::npos) {
            parts.push_back(s.substr(from, i - from));
            from = i + 1;
        }
    }
    return parts;
}

ColourMode atLeast(ColourMode a, ColourMode b) { return a < b ? b : a; }

// The test colour of the direct-colour query, and how far a repeat of
// three moves the cursor beyond the character itself.
constexpr int kTestRed = 1, kTestGreen = 2, kTestBlue = 3;
constexpr int kRepeatCount = 3;
constexpr std::string_view kColorsHex = "636f6c6f7273";  // "colors"
// The character beyond ASCII that the tests print: ä, which no terminal
// shows wide and which reads as two plain characters (Ã¤) where each byte
// is one. A three-byte one such as ░ would reach such a terminal as a
// letter and two C1 controls, and xterm takes 0x96 as "start of guarded
// area": nothing printed after it could be erased.
constexpr std::string_view kTwoByteCharacter = "\xc3\xa4";
constexpr int kPositionTests = 4;

std::string_view versionText(const TerminalAnswers& a) {
    return a.version ? std::string_view(*a.version).substr(std::min<size_t>(3, a.version->size())) : std::string_view();
}

int secondaryType(const TerminalAnswers& a) {
    if (!a.secondary || a.secondary->size() < 3) return -1;
    std::string_view body(*a.secondary);
    body = body.substr(2, body.size() - 3);  // between "[>" and 'c'
    return toInt(split(body, ";").front());
}

// The column a position reply names, -1 where it is none.
int column(const std::optional<std::string>& position) {
    if (!position || position->size() < 2) return -1;
    std::string_view body(*position);
    body = body.substr(1, body.size() - 2);  // between '[' and 'R'
    const auto parts = split(body, ";");
    return parts.size() == 2 ? toInt(parts[1]) : -1;
}

// Whether the repeat test moved the cursor on by the repeated characters.
bool repeated(const std::optional<std::string>& position) { return column(position) >= 2 + kRepeatCount; }

// One column for the two-byte character: UTF-8; two: each byte a character.
std::optional<bool> decodesUtf8(const TerminalAnswers& a) {
    switch (column(a.utf8Width)) {
    case 2: return true;
    case 3: return false;
    default: return std::nullopt;
    }
}

// Whether a DCS reply, as the decoder gave it, begins so after the P.
bool stringReplyIs(std::string_view reply, std::string_view begins) {
    return !reply.empty() && reply[0] == seq::kDcsByte && reply.substr(1).starts_with(begins);
}

// The colours XTGETTCAP reports, -1 when it does not.
int reportedColours(const TerminalAnswers& a) {
    if (!a.colours || !stringReplyIs(*a.colours, seq::kXtgettcapFound)) return -1;
    std::string_view body = std::string_view(*a.colours).substr(1 + seq::kXtgettcapFound.size());
    const size_t eq = body.find('=');
    if (eq == std::string_view::npos || body.substr(0, eq) != kColorsHex) return -1;
    std::string value;
    for (std::string_view hex = body.substr(eq + 1); hex.size() >= 2; hex.remove_prefix(2)) {
        int ch = 0;
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + 2, ch, 16);
        if (ec != std::errc() || end != hex.data() + 2) return -1;
        value += static_cast<char>(ch);
    }
    return toInt(value);
}

enum class DirectColour { Unknown, Yes, Indexed, No };

// What the terminal made of the test colour, from its DECRQSS reply:
// the colon and semicolon forms, with or without the colour space.
DirectColour directColour(const TerminalAnswers& a) {
    if (!a.directColour || !stringReplyIs(*a.directColour, seq::kDecrqssValid)) return DirectColour::Unknown;
    std::string_view sgr = std::string_view(*a.directColour).substr(1 + seq::kDecrqssValid.size());
    if (sgr.empty() || sgr.back() != 'm') return DirectColour::Unknown;
    sgr.remove_suffix(1);
    const auto p = split(sgr, ";:");
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        if (p[i] != "38") continue;
        if (p[i + 1] == "5") return DirectColour::Indexed;
        if (p[i + 1] != "2") continue;
        const auto rgbAt = [&](size_t at) {
            return at + 2 < p.size() && toInt(p[at]) == kTestRed && toInt(p[at + 1]) == kTestGreen &&
                   toInt(p[at + 2]) == kTestBlue;
        };
        if (rgbAt(i + 2) || rgbAt(i + 3)) return DirectColour::Yes;
    }
    return DirectColour::No;
}

// A mark left by a terminal that its own answers say is not the one answering.
bool markContradicted(const KnownTerminal& k, const TerminalAnswers& a) {
    if (a.version && !startsWithNoCase(versionText(a), k.version)) return true;
    const int type = secondaryType(a);
    return k.type != 0 && type >= 0 && type != k.type;
}

// The terminal that names itself in its XTVERSION reply; without one, the
// one TERM names (with its DA1 answer, where the entry gives one). A
// virtual console is the Linux console whatever TERM says.
const KnownTerminal* nearestTerminal(const TerminalEnvironment& env, const TerminalAnswers& a) {
    const std::string_view term = env.term;
    if (env.console != ConsoleKind::None)
        for (const KnownTerminal& k : kKnownTerminals)
            if (k.linuxConsole) return &k;
    for (const KnownTerminal& k : kKnownTerminals) {
        if (a.version ? !k.version.empty() && versionText(a).starts_with(k.version)
                      : !k.term.empty() && term.starts_with(k.term) && (k.primary.empty() || a.primary == k.primary))
            return &k;
    }
    return nullptr;
}

// Whether the version after the XTVERSION name is `major`.`minor` or later.
bool versionFrom(const KnownTerminal& k, const TerminalAnswers& a, int major, int minor) {
    const std::string_view v = versionText(a);
    if (!v.starts_with(k.version)) return false;
    const auto parts = split(v.substr(k.version.size()), ".");
    if (parts.size() < 2) return false;
    const int got = toInt(parts[0]);
    std::string_view rest = parts[1];
    while (!rest.empty() && !std::isdigit(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
    return got > major || (got == major && toInt(rest) >= minor);
}

// The modes asked with DECRQM, and where each answer is kept.
struct ModeQuery {
    int mode;
    std::optional<std::string> TerminalAnswers::*answer;
};
constexpr ModeQuery kModeQueries[] = {
    {seq::kSyncOutputMode, &TerminalAnswers::syncMode},
    {seq::kMetaSendsEscapeMode, &TerminalAnswers::metaMode},
    {seq::kAltSendsEscapeMode, &TerminalAnswers::altMode},
};

// The value a DECRPM reply ("[?1036;2$y") gives its mode: 1 set, 2 reset,
// 3 permanently set, 4 permanently reset, 0 not recognised; -1 without one.
int modeValue(const std::optional<std::string>& reply, int mode) {
    const std::string prefix = "[?" + std::to_string(mode) + ";";
    if (!reply || !reply->starts_with(prefix) || !reply->ends_with(seq::kDecrpmFinal)) return -1;
    return toInt(std::string_view(*reply).substr(prefix.size(), reply->size() - prefix.size() - 2));
}

// A mode the terminal can switch either way; one permanently set or reset
// takes no bytes, as nothing they could do would change it.
bool switchable(int value) { return value == 1 || value == 2; }

// The key modes set for as long as the program runs: Meta and Alt sent as
// an ESC prefix, where the eighth bit would otherwise carry them.
constexpr int kEscapeKeyModes[] = {seq::kMetaSendsEscapeMode, seq::kAltSendsEscapeMode};

// CSI ? n h or l: DECSET or DECRST.
std::string privateMode(int mode, char final) {
    std::string s(seq::kDecrqmPrivate);
    s += std::to_string(mode);
    s += final;
    return s;
}

const std::optional<std::string>& modeAnswer(const TerminalAnswers& a, int mode) {
    static const std::optional<std::string> kNone;
    for (const ModeQuery& q : kModeQueries)
        if (q.mode == mode) return a.*q.answer;
    return kNone;
}

}  // namespace

TerminalEnvironment environmentVariables() {
    TerminalEnvironment env;
    if (const char* t = std::getenv("TERM")) env.term = t;
    if (const char* c = std::getenv("COLORTERM")) env.colorterm = c;
    for (const KnownTerminal& k : kKnownTerminals)
        if (!k.mark.empty() && std::getenv(std::string(k.mark).c_str())) env.marks.emplace_back(k.mark);
    return env;
}

void addTerminfoLocaleAndConsole(TerminalEnvironment& env, int tty) {
    if (tty >= 0) env.console = linuxConsoleOf(tty);
    readTerminfo(env);
    env.localeUtf8 = localeIsUtf8();
}

TerminalEnvironment environmentNow(int tty) {
    TerminalEnvironment env = environmentVariables();
    addTerminfoLocaleAndConsole(env, tty);
    return env;
}

bool TerminalAnswers::any() const {
    return repeatAscii || repeatShade || utf8Width || repeatLineDrawing || version || secondary || colours ||
           syncMode || metaMode || altMode || directColour || primary;
}

void TerminalAnswers::add(const TerminalReply& r) {
    switch (r.query) {
    case Query::Position:
        for (auto* p : {&repeatAscii, &repeatShade, &utf8Width, &repeatLineDrawing})
            if (!*p) {
                *p = r.text;
                break;
            }
        break;
    case Query::Version: version = r.text; break;
    case Query::Secondary: secondary = r.text; break;
    case Query::Capability: colours = r.text; break;
    case Query::Mode:
        for (const ModeQuery& q : kModeQueries)
            if (modeValue(r.text, q.mode) >= 0) this->*q.answer = r.text;
        break;
    case Query::Setting: directColour = r.text; break;
    case Query::Primary: primary = r.text; break;
    }
}

std::string probeQueries(int testRow) {
    std::string q;
    if (testRow > 1) {
        std::string home(seq::kCsi);
        home += std::to_string(testRow) + ";1";
        home += seq::kCup;
        std::string repeat(seq::kCsi);
        repeat += std::to_string(kRepeatCount);
        repeat += seq::kRep;
        repeat += seq::kCursorPositionRequest;
        q += home + " " + repeat + home + std::string(kTwoByteCharacter) + repeat;
        q += home + std::string(kTwoByteCharacter);
        q += seq::kCursorPositionRequest;
        q += home;
        q += seq::kLineDrawingSet;
        q += "a" + repeat;
        q += seq::kAsciiSet;
    }
    q += seq::kXtversion;
    q += seq::kDa2;
    q += seq::kXtgettcap;
    q += kColorsHex;
    q += seq::kSt;
    for (const ModeQuery& m : kModeQueries) {
        q += seq::kDecrqmPrivate;
        q += std::to_string(m.mode);
        q += seq::kDecrqmFinal;
    }
    q += seq::kCsi;
    q += "38;2;" + std::to_string(kTestRed) + ';' + std::to_string(kTestGreen) + ';' + std::to_string(kTestBlue);
    q += seq::kSgr;
    q += seq::kDecrqssSgr;
    q += seq::kPenResetShort;
    q += seq::kDa1;
    return q;
}

void expectAnswers(InputDecoder& decoder, int testRow) {
    if (testRow > 1) {
        decoder.setPositionRow(testRow);
        decoder.expect(Query::Position, kPositionTests);
    }
    for (Query q : {Query::Version, Query::Secondary, Query::Capability, Query::Setting, Query::Primary})
        decoder.expect(q);
    decoder.expect(Query::Mode, static_cast<int>(std::size(kModeQueries)));
}

Capabilities decideCapabilities(const TerminalEnvironment& env, const TerminalAnswers& answers) {
    Capabilities caps;
    const std::string_view term = env.term;

    // What TERM and COLORTERM name, raised (never lowered) by the entry.
    ColourMode colour = ColourMode::Ansi16;
    if (env.colorterm == "truecolor" || env.colorterm == "24bit") colour = ColourMode::TrueColour;
    if (term.find("256color") != std::string_view::npos) colour = atLeast(colour, ColourMode::Palette256);
    for (const KnownTerminal& k : kKnownTerminals)
        if (!k.term.empty() && term.starts_with(k.term)) colour = atLeast(colour, k.termColour);
    if (env.terminfoDirect || env.terminfoColours >= (1 << 24)) colour = atLeast(colour, ColourMode::TrueColour);
    else if (env.terminfoColours >= 256) colour = atLeast(colour, ColourMode::Palette256);

    // Inside a multiplexer the marks are the outer terminal's.
    const bool inMultiplexer = std::any_of(std::begin(kKnownTerminals), std::end(kKnownTerminals),
                                           [&](const KnownTerminal& k) {
                                               return k.multiplexer && term.starts_with(k.term);
                                           });
    if (!inMultiplexer) {
        for (const KnownTerminal& k : kKnownTerminals)
            if (!k.mark.empty() && std::find(env.marks.begin(), env.marks.end(), k.mark) != env.marks.end() &&
                !markContradicted(k, answers))
                colour = atLeast(colour, k.colour);
    }

    // The nearest terminal's own answers.
    const int type = secondaryType(answers);
    for (const KnownTerminal& k : kKnownTerminals) {
        if (!k.version.empty() && versionText(answers).starts_with(k.version)) colour = atLeast(colour, k.colour);
        if (k.ownType && type == k.type) colour = atLeast(colour, k.colour);
    }
    const int colours = reportedColours(answers);
    if (colours >= (1 << 24)) colour = atLeast(colour, ColourMode::TrueColour);
    else if (colours >= 256) colour = atLeast(colour, ColourMode::Palette256);
    switch (directColour(answers)) {
    case DirectColour::Yes: colour = ColourMode::TrueColour; break;
    case DirectColour::Indexed: colour = ColourMode::Palette256; break;
    case DirectColour::No: colour = std::min(colour, ColourMode::Palette256); break;
    case DirectColour::Unknown: break;
    }
    caps.colour = colour;

    caps.repeat = repeated(answers.repeatAscii);
    caps.utf8 = decodesUtf8(answers).value_or(env.localeUtf8);
    const KnownTerminal* nearest = nearestTerminal(env, answers);
    if (nearest && nearest->utf8AsLocale) caps.utf8 = caps.utf8 && env.localeUtf8;
    caps.repeatAny = caps.repeat && caps.utf8 && repeated(answers.repeatShade);
    caps.repeatLineDrawing = caps.repeat && repeated(answers.repeatLineDrawing);

    // Only where the terminal said it can switch the mode: one that does
    // not know it would ignore it, but every frame would carry the bytes.
    caps.syncOutput = switchable(modeValue(answers.syncMode, seq::kSyncOutputMode));

    caps.eraseInBackground =
        env.terminfoBce || (nearest && answers.version && nearest->bceFromMajor > 0 &&
                            versionFrom(*nearest, answers, nearest->bceFromMajor, nearest->bceFromMinor));
    caps.brightBackgroundAsBlock = nearest && nearest->brightBackgroundAsBlock;
    if (nearest && nearest->linuxConsole) {
        // Its own SGR, whatever the environment claims of colours; the
        // framebuffer console shows the blink bit as a bright background.
        caps.colour = ColourMode::Ansi16;
        caps.linuxConsoleSgr = true;
        caps.brightBackgroundByBlink = env.console == ConsoleKind::Framebuffer;
        caps.brightBackgroundAsBlock = !caps.brightBackgroundByBlink;
    }
    return caps;
}

std::string escapeKeyModesOn(const TerminalAnswers& answers) {
    std::string bytes;
    for (int mode : kEscapeKeyModes)
        if (switchable(modeValue(modeAnswer(answers, mode), mode))) bytes += privateMode(mode, seq::kModeSet);
    return bytes;
}

bool metaSendsEscapeOnceSet(const TerminalAnswers& answers) {
    const int value = modeValue(answers.metaMode, seq::kMetaSendsEscapeMode);
    return switchable(value) || value == 3;  // 3: set for good
}

std::string escapeKeyModesBack(const TerminalAnswers& answers) {
    std::string bytes;
    for (int mode : kEscapeKeyModes) {
        const int value = modeValue(modeAnswer(answers, mode), mode);
        if (switchable(value)) bytes += privateMode(mode, value == 1 ? seq::kModeSet : seq::kModeReset);
    }
    return bytes;
}

std::string printableReply(Query q, std::string_view text) {
    const bool utf8 = localeIsUtf8();
    std::string s = printableText(std::string(1, seq::kEsc) + std::string(text), utf8);
    if (q == Query::Version || q == Query::Capability || q == Query::Setting) s += printableText(seq::kSt, utf8);
    return s;
}

}  // namespace rt::term
