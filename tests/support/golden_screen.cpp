#include "support/golden_screen.h"

#include "support/program_session.h"

namespace testing_support {

std::string goldenScreenName(int rows) { return "screen-80x" + std::to_string(rows) + ".txt"; }

std::string startScreenText(int rows) {
    TempCwd cwd;
    auto s = startHuebench(rows);
    return "# huebench at start-up, 80x" + std::to_string(rows) +
           ", no settings file; each row, then its attributes in hex. `make golden` rewrites this.\n" + s->dump();
}

}  // namespace testing_support
