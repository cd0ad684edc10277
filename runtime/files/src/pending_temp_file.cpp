#include "rt/internal/pending_temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace rt::pending {

namespace {

// Enough for the threads a test runs at once; the program itself saves on one.
constexpr int kSlots = 16;

struct Slot {
    std::atomic<bool> taken{false};    // by a thread, for as long as it lives
    std::atomic<bool> pending{false};  // `dir` and `name` name a file to remove
    int dir = 0;                       // read only while pending
    char name[4096]{};
};

// All zeros, so that no page of it is touched before a save takes a slot:
// set up at run time, the slots cost every start sixteen page faults.
constinit Slot g_slots[kSlots];

// Gives the thread's slot back when the thread ends.
struct ThreadSlot {
    Slot* slot = nullptr;
    ~ThreadSlot() {
        if (slot == nullptr) return;
        slot->pending.store(false);
        slot->taken.store(false);
    }
};

thread_local ThreadSlot t_slot;

Slot* threadSlot() noexcept {
    if (t_slot.slot == nullptr)
        for (Slot& s : g_slots) {
            bool expected = false;
            if (s.taken.compare_exchange_strong(expected, true)) {
                t_slot.slot = &s;
                break;
            }
        }
    return t_slot.slot;
}

}  // namespace

void setPendingTempFile(int dir, const char* name) noexcept {
    Slot* s = threadSlot();
    if (s == nullptr) return;
    s->pending.store(false);
    const size_t n = std::strlen(name);
    if (n >= sizeof s->name) return;
    std::memcpy(s->name, name, n + 1);
    s->dir = dir;
    s->pending.store(true);
}

void setPendingTempFile(const char* path) noexcept { setPendingTempFile(AT_FDCWD, path); }

void clearPendingTempFile() noexcept {
    if (t_slot.slot != nullptr) t_slot.slot->pending.store(false);
}

void removePendingTempFile() noexcept {
    for (Slot& s : g_slots)
        if (s.pending.exchange(false)) ::unlinkat(s.dir, s.name, 0);
}

}  // namespace rt::pending
