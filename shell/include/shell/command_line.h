// What the command line asks the program to do.
#pragma once

#include <string>

namespace shell {

struct CommandLine {
    enum class Action { Run, Help, Version, ReportTerminal, UsageError };
    Action action = Action::Run;
    int rows = 0;              // Run: the text mode asked for, 0 for the largest that fits
    std::string settingsPath;  // Run: the file --file names, empty for HUEBENCH.INI
    std::string error;         // UsageError: one line, without the program's name
};

CommandLine ParseCommandLine(int argc, const char* const argv[]);

// Why `settingsPath` cannot be the settings file, found before the terminal
// is taken (a directory, or a directory that is not there); empty when it
// may be. What only reading or saving can tell is left to them.
std::string SettingsPathProblem(const std::string& settingsPath);

std::string HelpText();
std::string VersionText();

// Writes `text` to standard output; returns the exit status, 1 when it could
// not be written (a full disk, a closed pipe).
int PrintToStandardOutput(const std::string& text);

}  // namespace shell
