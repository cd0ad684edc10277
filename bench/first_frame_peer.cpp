// The minimal ncurses program the start-up is compared with: it draws the
// first frame of the recorded session (the file named by its argument) on
// its terminal, in the same colours, waits for a key and ends.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <ncursesw/curses.h>

#include <clocale>
#include <cstdio>
#include <exception>

#include "rt/cp437.h"
#include "rt/palette.h"
#include "rt/internal/terminal_output.h"
#include "tools/frame_recording.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: huebench-bench-first-frame FRAMES\n");
        return 2;
    }
    try {
        std::setlocale(LC_ALL, "C.UTF-8");
        const tools::FrameRecording rec = tools::loadFrameRecording(argv[1]);
        const tools::RecordedFrame& frame = rec.frames.at(0);
        initscr();
        raw();
        noecho();
        nonl();
        start_color();
        for (int attr = 0; attr < 256; ++attr)
            init_extended_pair(attr + 1, rt::term::nearestPaletteIndex(rt::kCgaPalette[attr & 15]),
                               rt::term::nearestPaletteIndex(rt::kCgaPalette[attr >> 4]));
        const int rows = std::min(LINES, frame.screen.height());
        cchar_t cells[rt::kScreenColumns];
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < rt::kScreenColumns; ++c) {
                const rt::Cell cell = frame.screen.at(r, c);
                const wchar_t text[2] = {static_cast<wchar_t>(rt::cp437::toUnicode(cell.ch)), 0};
                int pair = cell.attr.byte() + 1;
                setcchar(&cells[c], text, A_NORMAL, 0, &pair);
            }
            mvadd_wchnstr(r, 0, cells, rt::kScreenColumns);
        }
        curs_set(frame.cursor.visible ? 1 : 0);
        if (frame.cursor.visible) move(frame.cursor.row, frame.cursor.col);
        refresh();
        getch();
        endwin();
    } catch (const std::exception& e) {
        endwin();
        std::fprintf(stderr, "huebench-bench-first-frame: %s\n", e.what());
        return 1;
    }
    return 0;
}
