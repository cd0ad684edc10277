#include <cstdio>
#include <string>

#include "rt/program.h"
#include "shell/command_line.h"
#include "shell/huebench_form.h"

namespace {
// How the program names itself in what it prints on standard error.
constexpr char kProgramName[] = "huebench";

int usageError(const std::string& error) {
    std::fprintf(stderr, "%s: %s (try --help)\n", kProgramName, error.c_str());
    return 2;
}
}  // namespace

int main(int argc, char* argv[]) {
    const shell::CommandLine line = shell::ParseCommandLine(argc, argv);
    const rt::StartOptions options{.rows = line.rows, .programName = kProgramName};
    switch (line.action) {
    case shell::CommandLine::Action::Help: return shell::PrintToStandardOutput(shell::HelpText());
    case shell::CommandLine::Action::Version: return shell::PrintToStandardOutput(shell::VersionText());
    case shell::CommandLine::Action::ReportTerminal: return rt::ReportTerminal(options);
    case shell::CommandLine::Action::UsageError: return usageError(line.error);
    case shell::CommandLine::Action::Run: break;
    }
    if (line.settingsPath.empty()) rt::Start(shell::frmHuebench, options);
    // Told now, while the terminal is still the shell's, rather than at OK.
    if (const std::string problem = shell::SettingsPathProblem(line.settingsPath); !problem.empty())
        return usageError(problem);
    rt::Start([path = line.settingsPath] { return shell::frmHuebenchKeepingSettingsIn(path); }, options);
}
