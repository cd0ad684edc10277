// Finding out what the terminal can do: the queries sent at start-up, what
// the terminal answered, and what the presenter makes of the answers, the
// terminfo entry and the environment. Pure but for environmentNow().
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/internal/linux_console.h"
#include "rt/internal/terminal_input.h"
#include "rt/internal/terminal_output.h"

namespace rt::term {

// What the process knows about its terminal without asking it.
struct TerminalEnvironment {
    std::string term, colorterm;
    std::vector<std::string> marks;  // the names of the terminal marks set (XTERM_VERSION, VTE_VERSION, ...)
    // What TERM's terminfo entry says: colors (-1 without an entry), RGB, bce.
    int terminfoColours = -1;
    bool terminfoDirect = false;
    bool terminfoBce = false;
    // Whether the locale's character set (LC_ALL, LC_CTYPE, LANG) is UTF-8:
    // what decides where the terminal does not show it.
    bool localeUtf8 = true;
    // The Linux console behind the tty, as its own ioctls tell (not TERM).
    ConsoleKind console = ConsoleKind::None;
};

// TERM, COLORTERM, the marks terminals leave, TERM's terminfo entry and
// the locale's character set; the console behind `tty` where one is given.
TerminalEnvironment environmentNow(int tty = -1);
// The variables alone, which are at hand at once; and the rest, which takes
// reading files, so that the queries need not wait for it.
TerminalEnvironment environmentVariables();
void addTerminfoLocaleAndConsole(TerminalEnvironment& env, int tty = -1);

// The replies, each as the decoder gave it; none where no reply came.
struct TerminalAnswers {
    // The positions after a repeat of an ASCII character, of a two-byte one
    // (the shade test: it stands for ░, which it must not print, see probe.cpp), ...
    std::optional<std::string> repeatAscii, repeatShade;
    // ... after the two-byte character alone, and after a repeat of a DEC one.
    std::optional<std::string> utf8Width, repeatLineDrawing;
    std::optional<std::string> version, secondary, colours, directColour, primary;
    std::optional<std::string> syncMode, metaMode, altMode;  // DECRQM 2026, 1036, 1039

    bool any() const;
    // Files a reply under its query; the positions answer the ASCII, shade,
    // UTF-8 and line-drawing tests, in that order.
    void add(const TerminalReply& r);
};

// The start-up queries, in one piece: the repeat and UTF-8 tests on
// `testRow` (1-based, not the first), XTVERSION, DA2, XTGETTCAP colors,
// DECRQM 2026, 1036 and 1039, the direct-colour test, and DA1 last.
std::string probeQueries(int testRow);
// Tells the decoder what the queries will be answered with.
void expectAnswers(InputDecoder& decoder, int testRow);

// What the presenter uses: answers first, then the environment.
Capabilities decideCapabilities(const TerminalEnvironment& env, const TerminalAnswers& answers);

// The bytes that make the terminal send Meta and Alt as an ESC prefix
// (DECSET 1036 and 1039), for each mode DECRQM said it can switch; and the
// bytes that put each back as it was. Empty where there is nothing to set.
std::string escapeKeyModesOn(const TerminalAnswers& answers);
std::string escapeKeyModesBack(const TerminalAnswers& answers);
// Whether the bytes above make Meta arrive as ESC (DECSET 1036 can be set).
bool metaSendsEscapeOnceSet(const TerminalAnswers& answers);

// A reply as rt::printableText shows outside bytes, the ESC it began with
// and its string terminator back on.
std::string printableReply(Query q, std::string_view text);

}  // namespace rt::term
