// Where the start-up service finds its display and input. Without a host
// installed on the thread it opens the real terminal.
#pragma once

#include <string>

#include "rt/internal/device.h"

namespace rt {

class Runtime;

struct Host {
    Display& display;
    InputSource& input;
    int rows;
    // The runtime the start-up service runs on this host, while it runs.
    Runtime* runtime = nullptr;
};

// Installs (or with nullptr removes) the host for this thread.
void setHost(Host* host);
Host* currentHost();

// Thrown by the start-up service instead of ending the process when it runs
// under a host.
struct HostedExit {
    int exitCode;
    std::string errorLine;
};

// The text mode for a terminal of this many rows: the largest of 50, 43
// and 25 that fits, and 25 when none does.
int chooseTextMode(int availableRows);

}  // namespace rt
