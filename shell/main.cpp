#include <string>
#include <string_view>

#include "rt/program.h"
#include "shell/huebench_form.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--terminal") return rt::ReportTerminal();
    rt::Start(shell::frmHuebench);
}
