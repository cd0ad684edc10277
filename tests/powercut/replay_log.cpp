// Reads the log the kernel's dm-log-writes target keeps of every write to a
// disk, in the order the writes reached it, and replays part of it onto a
// copy of the disk as it was when logging began: the disk as a power cut
// at that point would have left it.
//
//   replay_log list LOG                 one line per entry: index, flags, sector, sectors, mark
//   replay_log apply LOG DISK FROM TO   writes entries FROM..TO-1 onto DISK
//
// The log (Documentation/admin-guide/device-mapper/log-writes.rst): a super
// block at its start (magic, version, number of entries, sector size), then
// each entry as one sector (the sector it wrote, how many, flags, the length
// of a mark's text, which follows in that sector) and, for a write, its data.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kMagic = 0x6a736677736872;
constexpr uint64_t kVersion = 1;
constexpr uint64_t kFlush = 1, kFua = 2, kDiscard = 4, kMark = 8;
constexpr size_t kEntryHeader = 32;

struct Entry {
    uint64_t sector = 0, sectors = 0, flags = 0, dataLength = 0;
    std::string mark;
    uint64_t dataAt = 0;  // where its data is in the log
};

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "replay_log: %s\n", why.c_str());
    std::exit(1);
}

uint64_t le64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

void readAt(int fd, void* buffer, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) fail("the log ends early, at byte " + std::to_string(offset + done));
        done += static_cast<size_t>(n);
    }
}

void writeAt(int fd, const void* data, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pwrite(fd, static_cast<const char*>(data) + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) fail("cannot write the disk at byte " + std::to_string(offset + done));
        done += static_cast<size_t>(n);
    }
}

struct Log {
    int fd = -1;
    uint64_t sectorSize = 0;
    std::vector<Entry> entries;
};

Log readLog(const char* path) {
    Log log;
    log.fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (log.fd < 0) fail(std::string("cannot open ") + path + ": " + std::strerror(errno));
    unsigned char super[28];
    readAt(log.fd, super, sizeof super, 0);
    if (le64(super) != kMagic || le64(super + 8) != kVersion) fail("no dm-log-writes log of version 1");
    const uint64_t count = le64(super + 16);
    log.sectorSize = static_cast<uint64_t>(super[24]) | uint64_t{super[25]} << 8 | uint64_t{super[26]} << 16 |
                     uint64_t{super[27]} << 24;
    if (log.sectorSize < 512 || log.sectorSize > 65536) fail("a sector size of " + std::to_string(log.sectorSize));
    std::vector<unsigned char> header(log.sectorSize);
    uint64_t at = log.sectorSize;
    for (uint64_t i = 0; i < count; ++i) {
        readAt(log.fd, header.data(), header.size(), at);
        Entry e;
        e.sector = le64(header.data());
        e.sectors = le64(header.data() + 8);
        e.flags = le64(header.data() + 16);
        e.dataLength = le64(header.data() + 24);
        at += log.sectorSize;
        if (e.flags & kMark) {
            const size_t length = std::min<uint64_t>(e.dataLength, log.sectorSize - kEntryHeader);
            e.mark.assign(reinterpret_cast<const char*>(header.data() + kEntryHeader), length);
        } else if (e.dataLength != 0) {
            fail("entry " + std::to_string(i) + " carries inline data, which this replay does not know");
        }
        e.dataAt = at;
        if (!(e.flags & (kDiscard | kMark))) at += e.sectors * log.sectorSize;
        log.entries.push_back(std::move(e));
    }
    return log;
}

std::string flagNames(uint64_t flags) {
    std::string s;
    const std::pair<uint64_t, const char*> names[] = {{kFlush, "flush"}, {kFua, "fua"}, {kDiscard, "discard"}, {kMark, "mark"}};
    for (const auto& [bit, name] : names)
        if (flags & bit) s += (s.empty() ? "" : ",") + std::string(name);
    return s.empty() ? "write" : s;
}

void list(const Log& log) {
    for (size_t i = 0; i < log.entries.size(); ++i) {
        const Entry& e = log.entries[i];
        std::printf("%zu %s %llu %llu %s\n", i, flagNames(e.flags).c_str(), static_cast<unsigned long long>(e.sector),
                    static_cast<unsigned long long>(e.sectors), e.mark.empty() ? "-" : e.mark.c_str());
    }
}

void apply(const Log& log, const char* diskPath, size_t from, size_t to) {
    if (from > to || to > log.entries.size()) fail("no entries " + std::to_string(from) + ".." + std::to_string(to));
    const int disk = ::open(diskPath, O_WRONLY | O_CLOEXEC);
    if (disk < 0) fail(std::string("cannot open ") + diskPath + ": " + std::strerror(errno));
    std::vector<char> data;
    for (size_t i = from; i < to; ++i) {
        const Entry& e = log.entries[i];
        if (e.flags & kMark || e.sectors == 0) continue;
        data.assign(e.sectors * log.sectorSize, 0);
        // What a discarded range reads as is not promised; zeros are the harsher guess.
        if (!(e.flags & kDiscard)) readAt(log.fd, data.data(), data.size(), e.dataAt);
        writeAt(disk, data.data(), data.size(), e.sector * log.sectorSize);
    }
    if (::fsync(disk) != 0 || ::close(disk) != 0) fail(std::string("cannot sync ") + diskPath);
}

size_t number(const char* text) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') fail(std::string("not a number: ") + text);
    return static_cast<size_t>(n);
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "list" && argc == 3) {
        list(readLog(argv[2]));
    } else if (command == "apply" && argc == 6) {
        apply(readLog(argv[2]), argv[3], number(argv[4]), number(argv[5]));
    } else {
        std::fprintf(stderr, "usage: replay_log list LOG | replay_log apply LOG DISK FROM TO\n");
        return 2;
    }
    return 0;
}
