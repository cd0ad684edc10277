// The names of the temporary files a save leaves beside its target, and a
// process id that is free again, for the tests of the sweep of stale ones.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testing_support {

// Twelve hexadecimal digits in lower case, as a save's own tag is.
inline constexpr char kTemporaryTag[] = "0123456789ab";

// A process id that was in use a moment ago and is free now.
inline pid_t deadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

inline std::string temporaryName(const std::string& target, const std::string& pid,
                                 const std::string& tag = kTemporaryTag) {
    return "." + target + "." + pid + "." + tag + ".tmp";
}

}  // namespace testing_support
