#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include "ncurses_peer.h"

#include <ncursesw/curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "rt/cp437.h"
#include "rt/palette.h"

namespace bench {

void useUtf8Locale() {
    if (!std::setlocale(LC_ALL, "C.UTF-8") && !std::setlocale(LC_ALL, "C.utf8"))
        throw std::runtime_error("no UTF-8 locale");
}

NcursesPeer::NcursesPeer(int rows, const char* term, rt::term::ColourMode colours, int outFd) {
    // Without a tty ncurses takes the size from these.
    setenv("LINES", std::to_string(rows).c_str(), 1);
    setenv("COLUMNS", std::to_string(rt::kScreenColumns).c_str(), 1);
    const int fd = dup(outFd);
    out_ = fdopen(fd, "w");
    in_ = std::fopen("/dev/null", "r");
    if (!out_ || !in_) throw std::runtime_error("cannot open the peer's streams");
    screen_ = newterm(term, out_, in_);
    if (!screen_) throw std::runtime_error("ncurses: newterm failed");
    set_term(screen_);
    if (LINES != rows || COLS != rt::kScreenColumns) throw std::runtime_error("ncurses: wrong screen size");
    typeahead(-1);  // /dev/null always reads as ready: never cut an update short for "typeahead"
    nonl();         // as on a raw tty: LF may move the cursor down
    start_color();
    if (COLORS == 8 && colours == rt::term::ColourMode::Ansi16) {
        // Pair 0 is the default colours, which are 7 on 0 there.
        eightColours_ = true;
        for (int p = 1; p < 64; ++p)
            if (init_pair(static_cast<short>(p), static_cast<short>((p / 8) ^ 7), static_cast<short>(p % 8)) == ERR)
                throw std::runtime_error("ncurses: init_pair failed");
        return;
    }
    if (COLORS < 256) throw std::runtime_error(std::string("ncurses: ") + term + " has fewer than 256 colours");
    for (int attr = 0; attr < 256; ++attr) {
        auto colour = [&](rt::Colour c) {
            return colours == rt::term::ColourMode::Ansi16 ? rt::term::ansiIndex(c)
                                                           : rt::term::nearestPaletteIndex(c.rgb());
        };
        if (init_extended_pair(attr + 1, colour(rt::Attr::ofByte(static_cast<uint8_t>(attr)).fore()),
                               colour(rt::Attr::ofByte(static_cast<uint8_t>(attr)).back())) == ERR)
            throw std::runtime_error("ncurses: init_extended_pair failed");
    }
}

NcursesPeer::~NcursesPeer() {
    set_term(screen_);
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
}

void NcursesPeer::putRun(int row, int from, int to, const rt::TextScreen& next) {
    cchar_t cells[rt::kScreenColumns + 1];
    for (int c = from; c < to; ++c) {
        const rt::Cell cell = next.at(row, c);
        const wchar_t text[2] = {static_cast<wchar_t>(rt::cp437::toUnicode(cell.ch)), 0};
        int pair = cell.attr.byte() + 1;
        attr_t attrs = A_NORMAL;
        if (eightColours_) {
            const int fore = rt::term::ansiIndex(cell.attr.fore()), back = rt::term::ansiIndex(cell.attr.back());
            pair = ((fore & 7) ^ 7) * 8 + (back & 7);
            if (fore >= 8) attrs |= A_BOLD;
            if (back >= 8) attrs |= A_BLINK;
        }
        setcchar(&cells[c - from], text, attrs, 0, &pair);
    }
    mvwadd_wchnstr(stdscr, row, from, cells, to - from);
}

void NcursesPeer::draw(const rt::TextScreen* shown, const rt::TextScreen& next, const rt::CursorState& cursor) {
    set_term(screen_);
    for (int r = 0; r < next.height(); ++r) {
        for (int c = 0; c < next.width();) {
            if (shown && shown->at(r, c) == next.at(r, c)) {
                ++c;
                continue;
            }
            int end = c + 1;
            while (end < next.width() && !(shown && shown->at(r, end) == next.at(r, end))) ++end;
            putRun(r, c, end, next);
            c = end;
        }
    }
    const int want = cursor.visible ? 1 : 0;
    if (want != cursorShown_) {
        curs_set(want);
        leaveok(stdscr, want ? FALSE : TRUE);
        cursorShown_ = want;
    }
    if (cursor.visible) wmove(stdscr, cursor.row, cursor.col);
}

void NcursesPeer::refresh() {
    set_term(screen_);
    wrefresh(stdscr);
}

}  // namespace bench
