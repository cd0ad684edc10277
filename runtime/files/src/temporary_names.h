// The temporary file a save writes beside its target: hidden, and named
// after the target and the process that writes it, so that one a killed
// process left behind can be told apart and removed by a later save.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace rt::detail {

// ".NAME.PID.TAG.tmp", the tag as 12 lower-case hex digits of `random`.
std::string temporaryName(const std::string& target, pid_t pid, uint64_t random);

// The process named in `name` when it is a temporary name for `target`
// exactly as temporaryName makes them; 0 otherwise.
pid_t temporaryNameOwner(const std::string& name, const std::string& target);

// Removes, from the directory open as `dir`, the temporary files for
// `target` that are regular files of ours whose process is gone and that no
// process holds locked (a save locks its own, which covers a writer whose
// process id means nothing here, in another pid namespace). Never follows
// a link; failures are ignored.
void removeStaleTemporaryFiles(int dir, const std::string& target) noexcept;

// Marks a temporary file as in use for as long as `fd`, or a copy of it,
// stays open.
void lockTemporaryFile(int fd) noexcept;

}  // namespace rt::detail
