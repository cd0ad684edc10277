// The temporary file a save has under way, so that a signal that ends the
// process can remove it. Everything here is async-signal-safe.
#pragma once

namespace rt::pending {

// Remembers `name` in the directory open as `dir` (copied into a static
// buffer; a name too long for it is not remembered). Call before the
// exclusive create, and keep `dir` open until the file is cleared.
void setPendingTempFile(int dir, const char* name) noexcept;
// The same for a path named from the current directory.
void setPendingTempFile(const char* path) noexcept;
// The file was renamed into place or removed: nothing to clean up.
void clearPendingTempFile() noexcept;
// Unlinks the remembered file, if any; for the signal handlers.
void removePendingTempFile() noexcept;

}  // namespace rt::pending
