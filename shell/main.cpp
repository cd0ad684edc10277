#include <cstdio>

#include "rt/program.h"
#include "shell/command_line.h"
#include "shell/huebench_form.h"

int main(int argc, char* argv[]) {
    const shell::CommandLine line = shell::ParseCommandLine(argc, argv);
    switch (line.action) {
    case shell::CommandLine::Action::Help: return shell::PrintToStandardOutput(shell::HelpText());
    case shell::CommandLine::Action::Version: return shell::PrintToStandardOutput(shell::VersionText());
    case shell::CommandLine::Action::ReportTerminal: return rt::ReportTerminal();
    case shell::CommandLine::Action::UsageError:
        std::fprintf(stderr, "huebench: %s (try --help)\n", line.error.c_str());
        return 2;
    case shell::CommandLine::Action::Run: break;
    }
    rt::Start(shell::frmHuebench, rt::StartOptions{line.rows});
}
