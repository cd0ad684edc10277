// Writes the golden screens into the directory given, for `make golden`
// after a change to the first screen that is meant.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/golden_screen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (int rows : testing_support::kTextModeRows) {
        const std::string path = std::string(argv[1]) + "/" + testing_support::goldenScreenName(rows);
        std::ofstream out(path, std::ios::binary);
        out << testing_support::startScreenText(rows);
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    return 0;
}
