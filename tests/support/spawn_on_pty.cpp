#include "support/spawn_on_pty.h"

#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testing_support {

pid_t spawnOnPty(int slave, const Launch& launch) {
    // Everything the child needs is made before the fork: it only calls
    // what is safe there.
    std::vector<std::string> words{launch.binary};
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars = launch.environment;
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    const int in = launch.in < 0 ? slave : launch.in, out = launch.out < 0 ? slave : launch.out,
              err = launch.err < 0 ? slave : launch.err;

    const pid_t pid = fork();
    if (pid != 0) return pid;
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!launch.directory.empty() && chdir(launch.directory.c_str()) != 0) _exit(127);
    if (launch.inheritEnvironment) {
        for (char* v : envp)
            if (v) putenv(v);
        execv(argv[0], argv.data());
    } else {
        execve(argv[0], argv.data(), envp.data());
    }
    _exit(127);
}

}  // namespace testing_support
