// What the command line asks the program to do.
#pragma once

#include <string>

namespace shell {

struct CommandLine {
    enum class Action { Run, Help, Version, ReportTerminal, UsageError };
    Action action = Action::Run;
    int rows = 0;       // Run: the text mode asked for, 0 for the largest that fits
    std::string error;  // UsageError: one line, without the program's name
};

CommandLine ParseCommandLine(int argc, const char* const argv[]);

std::string HelpText();
std::string VersionText();

// Writes `text` to standard output; returns the exit status, 1 when it could
// not be written (a full disk, a closed pipe).
int PrintToStandardOutput(const std::string& text);

}  // namespace shell
