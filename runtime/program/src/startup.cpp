#include "terminal_startup.h"

#include <cstdlib>

#include "rt/internal/host.h"
#include "rt/program.h"
#include "rt/internal/runtime.h"

namespace rt {

namespace {
thread_local Host* g_host = nullptr;
}

void setHost(Host* host) { g_host = host; }
Host* currentHost() { return g_host; }

int chooseTextMode(int availableRows) {
    for (int rows : {50, 43, 25})
        if (availableRows >= rows) return rows;
    return 25;
}

void Start(const FormFactory& startupForm, const StartOptions& options) {
    if (Host* host = currentHost()) {
        Runtime runtime(host->display, host->input, host->rows);
        struct Attach {
            Host& host;
            ~Attach() { host.runtime = nullptr; }
        } attach{*host};
        host->runtime = &runtime;
        int code = runtime.runProgram(startupForm);
        throw HostedExit{code, runtime.errorLine()};
    }
    startOnTerminal(startupForm, options);
}

}  // namespace rt
