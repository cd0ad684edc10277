/* The minimal ncurses program the start-up is compared with, as a user
   would write one: C, ncurses alone, no question to the terminal. It draws
   one frame (the file named by its argument, as first_frame_file.h writes
   it), refreshes once, waits for a key and ends. */
#define _XOPEN_SOURCE_EXTENDED 1
#include <ncursesw/curses.h>

#include <locale.h>
#include <stdio.h>
#include <wchar.h>

enum { kMaxColumns = 256 };

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: huebench-bench-first-frame FRAME\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "r");
    int rows, columns, cursorVisible, cursorRow, cursorColumn, pairs;
    if (!in || fscanf(in, "%d %d %d %d %d %d", &rows, &columns, &cursorVisible, &cursorRow, &cursorColumn, &pairs) != 6 ||
        columns > kMaxColumns) {
        fprintf(stderr, "huebench-bench-first-frame: cannot read %s\n", argv[1]);
        return 1;
    }
    setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    nonl();
    start_color();
    for (int i = 0; i < pairs; ++i) {
        int pair, fore, back;
        if (fscanf(in, "%d %d %d", &pair, &fore, &back) != 3) break;
        init_extended_pair(pair, fore, back);
    }
    cchar_t line[kMaxColumns];
    for (int r = 0; r < rows && r < LINES; ++r) {
        /* Each row as runs: code point (hex), colour pair, count. */
        for (int c = 0; c < columns;) {
            unsigned code;
            int pair, count;
            if (fscanf(in, "%x %d %d", &code, &pair, &count) != 3) count = columns - c, code = ' ', pair = 0;
            const wchar_t text[2] = {(wchar_t)code, 0};
            for (; count > 0 && c < columns; --count) setcchar(&line[c++], text, A_NORMAL, 0, &pair);
        }
        mvadd_wchnstr(r, 0, line, columns);
    }
    fclose(in);
    curs_set(cursorVisible ? 1 : 0);
    if (cursorVisible) move(cursorRow, cursorColumn);
    refresh();
    getch();
    endwin();
    return 0;
}
