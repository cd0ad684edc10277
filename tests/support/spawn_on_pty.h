// Starts a program as a shell in a terminal starts it: in a session of its
// own whose controlling terminal is the pty's slave side.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct Launch {
    std::string binary;
    std::vector<std::string> args;         // after the program's name
    std::string directory;                 // its current directory
    std::vector<std::string> environment;  // NAME=value each
    bool inheritEnvironment = false;       // else `environment` is all it has
    int in = -1, out = -1, err = -1;       // the terminal where -1
};

// The child's pid, or -1 when it could not be made; a child that cannot
// enter its directory or run the program ends with status 127.
pid_t spawnOnPty(int slave, const Launch& launch);

}  // namespace testing_support
