// Runs part of a test as an unprivileged user, in a child process, for the
// checks that root's privileges would pass over.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testing_support {

inline constexpr uid_t kNobody = 65534;
inline constexpr uid_t kSomeoneElse = 65533;

// Runs `body` with every user and group id set to `id`; returns what it
// returned (0..254), or -1 when the child could not become that user or
// did not end normally.
inline int asUser(uid_t id, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 || ::setresuid(id, id, id) != 0)
            ::_exit(255);
        int result = 255;
        try {
            result = body();
        } catch (...) {
        }
        ::_exit(result & 0xff);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

}  // namespace testing_support
