// `huebench --terminal`: what the terminal is taken to be able to do.
#include <cstdio>

#include "rt/program.h"
#include "rt/terminal_output.h"

namespace rt {

namespace {
const char* yesNo(bool b) { return b ? "yes" : "no"; }
const char* modeName(term::ColourMode m) {
    switch (m) {
    case term::ColourMode::TrueColour: return "truecolor";
    case term::ColourMode::Palette256: return "256";
    case term::ColourMode::Ansi16: break;
    }
    return "16";
}
}  // namespace

int ReportTerminal() {
    const term::Capabilities caps = term::capabilitiesFromEnvironment();
    std::printf("colour: %s\n", modeName(caps.colour));
    std::printf("repeat-ascii: %s\n", yesNo(caps.repeat));
    std::printf("repeat-any: %s\n", yesNo(caps.repeatAny));
    std::printf("sync-output: %s\n", yesNo(caps.syncOutput));
    std::printf("bce: %s\n", yesNo(caps.eraseInBackground));
    return 0;
}

}  // namespace rt
