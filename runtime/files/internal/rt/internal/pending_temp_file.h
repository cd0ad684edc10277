// The temporary files saves have under way, so that a signal that ends the
// process can remove them. Each thread that saves has a slot of its own (a
// headless session is a thread, and two may save at once); everything here
// is async-signal-safe.
#pragma once

namespace rt::pending {

// Remembers `name` in the directory open as `dir` as this thread's pending
// file (copied into a static buffer; a name too long for it, or a thread
// beyond the slots there are, is not remembered, and a killed save's file
// is then left to the next save's sweep). Call before the exclusive create,
// and keep `dir` open until the file is cleared.
void setPendingTempFile(int dir, const char* name) noexcept;
// The same for a path named from the current directory.
void setPendingTempFile(const char* path) noexcept;
// This thread's file was renamed into place or removed: nothing to clean up.
void clearPendingTempFile() noexcept;
// Unlinks every remembered file; for the signal handlers.
void removePendingTempFile() noexcept;

}  // namespace rt::pending
