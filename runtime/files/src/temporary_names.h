// The temporary file a save writes beside its target: hidden, and named
// after the target and the process that writes it, so that one a killed
// process left behind can be told apart and removed by a later save.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "rt/files.h"

namespace rt::detail {

// ".NAME.PID.TAG.tmp", the tag as 12 lower-case hex digits of `random`.
// Where that would be longer than `nameMax`, ".PART~HASH.PID.TAG.tmp"
// instead: as much of NAME's start as fits and 16 hex digits of a hash of
// all of it, exactly `nameMax` long. Empty when not even that fits.
std::string temporaryName(const std::string& target, pid_t pid, uint64_t random, size_t nameMax = SIZE_MAX);

// The process named in `name` when it is a temporary name for `target`
// exactly as temporaryName makes them for `nameMax`; 0 otherwise.
pid_t temporaryNameOwner(const std::string& name, const std::string& target, size_t nameMax = SIZE_MAX);

// The longest name the directory open as `dir` takes; NAME_MAX when its
// file system does not say.
size_t longestName(FileSystem& fs, int dir);

// Removes, from the directory open as `dir`, the temporary files for
// `target` that are regular files of ours whose process is gone and that no
// process holds locked (a save locks its own, which covers a writer whose
// process id means nothing here, in another pid namespace). Never follows
// a link; failures are ignored. `nameMax` is the directory's longestName.
void removeStaleTemporaryFiles(FileSystem& fs, int dir, const std::string& target, size_t nameMax) noexcept;

}  // namespace rt::detail
