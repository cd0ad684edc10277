// Our own reader of compiled terminfo entries (term(5)), for the three
// things the presenter asks of one: colors, bce and the user-defined RGB.
// Reading them ourselves spares every start the terminfo library: its
// mapping, its symbol lookups and its parse of the whole entry.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::term {

struct TerminfoFacts {
    int colours = -1;     // colors; -1 where absent or cancelled
    bool direct = false;  // RGB, a true boolean (as a number or a string it does not count)
    bool bce = false;
    // Neither hardcopy (hc) nor generic (gn): the terminfo library sets up
    // no other, so such an entry describes no terminal the program can use.
    bool screen = true;

    bool operator==(const TerminfoFacts&) const = default;
};

// Larger than any entry tic writes (32768 bytes in the extended format); a
// larger file is not an entry.
inline constexpr size_t kTerminfoEntryMax = 32768;
// The longest terminal name term(5) allows.
inline constexpr size_t kTerminalNameMax = 128;

// What a compiled entry says, in either format (magic 0432, 16-bit numbers,
// or 01036, 32-bit); nothing where the bytes are not a whole entry: every
// count and offset it reads is checked against their size.
std::optional<TerminfoFacts> parseTerminfoEntry(std::string_view bytes);

// Whether `term` may choose a file under a terminfo directory: not empty,
// no '/', not "." or "..", no longer than kTerminalNameMax. TERM comes from
// outside; any other is no entry.
bool isSafeTerminalName(std::string_view term);

// The directories searched, in order and each once: $TERMINFO, then
// $HOME/.terminfo, then each of $TERMINFO_DIRS (an empty one stands for
// /etc/terminfo), then /etc/terminfo, /lib/terminfo and /usr/share/terminfo.
// A null or empty variable adds nothing.
std::vector<std::string> terminfoDirectories(const char* terminfo, const char* home, const char* terminfoDirs);

// The first entry for `term` in `dirs` that reads whole, under its first
// character (x/xterm) or, failing that, that character's two hex digits
// (78/xterm). Only regular files are read, so a FIFO or a directory planted
// there is passed over rather than waited on.
std::optional<TerminfoFacts> findTerminfoEntry(std::string_view term, const std::vector<std::string>& dirs);

}  // namespace rt::term
