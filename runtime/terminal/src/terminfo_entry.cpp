#include "rt/internal/terminfo_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

namespace rt::term {

namespace {

constexpr int kLegacyMagic = 0432;
constexpr int kExtendedNumberMagic = 01036;
// Places in the standard order of capabilities (term.h's).
constexpr size_t kGenericFlag = 6;
constexpr size_t kHardcopyFlag = 7;
constexpr size_t kBceFlag = 28;
constexpr size_t kColorsNumber = 13;

constexpr const char* kSystemDirectory = "/etc/terminfo";
constexpr std::array<const char*, 3> kDefaultDirectories = {kSystemDirectory, "/lib/terminfo", "/usr/share/terminfo"};

// Reads the entry front to back; any read past the end leaves it failed for good.
class EntryReader {
public:
    explicit EntryReader(std::string_view bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == bytes_.size(); }

    std::string_view take(size_t n) {
        if (!ok_ || n > bytes_.size() - pos_) {
            ok_ = false;
            return {};
        }
        const std::string_view part = bytes_.substr(pos_, n);
        pos_ += n;
        return part;
    }
    int number16() { return littleEndian(take(2)); }
    // A count or size: negative ones are not an entry.
    size_t count() {
        const int n = number16();
        if (n < 0) ok_ = false;
        return ok_ ? static_cast<size_t>(n) : 0;
    }
    // Short integers start on an even byte; where the entry may end instead,
    // it ends without the padding.
    void alignEven(bool mayEnd) {
        if (pos_ % 2 == 0 || (mayEnd && atEnd())) return;
        take(1);
    }

    // The signed little-endian integer of 2 or 4 bytes.
    static int littleEndian(std::string_view b) {
        uint32_t u = 0;
        for (size_t i = b.size(); i-- > 0;) u = (u << 8) | static_cast<unsigned char>(b[i]);
        if (b.size() == 2) return static_cast<int16_t>(u);
        return static_cast<int32_t>(u);
    }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The NUL-terminated string at `offset` of `table`, or nothing where it does not end inside it.
std::optional<std::string_view> stringAt(std::string_view table, size_t offset) {
    if (offset >= table.size()) return std::nullopt;
    const size_t end = table.find('\0', offset);
    if (end == std::string_view::npos) return std::nullopt;
    return table.substr(offset, end - offset);
}

// The user-defined section: whether RGB is among its booleans, and true.
// Its string table holds the string values first, then the names of all its
// capabilities (booleans, numbers, strings); a name's offset counts from
// the end of the values.
std::optional<bool> readExtendedRgb(EntryReader& r, size_t numberSize) {
    const size_t booleans = r.count();
    const size_t numbers = r.count();
    const size_t strings = r.count();
    r.count();  // the items in the table: the values present and the names
    const size_t tableSize = r.count();
    const std::string_view flags = r.take(booleans);
    r.alignEven(false);
    r.take(numbers * numberSize);
    const std::string_view offsets = r.take((strings + booleans + numbers + strings) * 2);
    const std::string_view table = r.take(tableSize);
    if (!r.ok()) return std::nullopt;
    const auto offsetAt = [&](size_t i) { return EntryReader::littleEndian(offsets.substr(i * 2, 2)); };

    size_t namesBase = 0;
    for (size_t i = 0; i < strings; ++i) {
        const int at = offsetAt(i);
        if (at < 0) continue;  // absent or cancelled
        const auto value = stringAt(table, static_cast<size_t>(at));
        if (!value) return std::nullopt;
        namesBase = std::max(namesBase, static_cast<size_t>(at) + value->size() + 1);
    }
    for (size_t i = 0; i < booleans; ++i) {
        const int at = offsetAt(strings + i);
        if (at < 0) return std::nullopt;
        const auto name = stringAt(table, namesBase + static_cast<size_t>(at));
        if (!name) return std::nullopt;
        if (*name == "RGB") return flags[i] == 1;
    }
    return false;
}

}  // namespace

std::optional<TerminfoFacts> parseTerminfoEntry(std::string_view bytes) {
    EntryReader r(bytes);
    const int magic = r.number16();
    if (!r.ok() || (magic != kLegacyMagic && magic != kExtendedNumberMagic)) return std::nullopt;
    const size_t numberSize = magic == kExtendedNumberMagic ? 4 : 2;
    const size_t namesSize = r.count();
    const size_t booleans = r.count();
    const size_t numbers = r.count();
    const size_t strings = r.count();
    const size_t tableSize = r.count();
    r.take(namesSize);
    const std::string_view flags = r.take(booleans);
    r.alignEven(false);
    const std::string_view values = r.take(numbers * numberSize);
    r.take(strings * 2);
    r.take(tableSize);
    if (!r.ok()) return std::nullopt;

    TerminfoFacts facts;
    const auto flag = [&](size_t i) { return booleans > i && flags[i] == 1; };
    facts.bce = flag(kBceFlag);
    facts.screen = !flag(kGenericFlag) && !flag(kHardcopyFlag);
    if (numbers > kColorsNumber)
        facts.colours = std::max(-1, EntryReader::littleEndian(values.substr(kColorsNumber * numberSize, numberSize)));
    r.alignEven(true);
    if (r.atEnd()) return facts;
    const auto rgb = readExtendedRgb(r, numberSize);
    if (!rgb) return std::nullopt;
    facts.direct = *rgb;
    return facts;
}

bool isSafeTerminalName(std::string_view term) {
    return !term.empty() && term.size() <= kTerminalNameMax && term != "." && term != ".." &&
           term.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::vector<std::string> terminfoDirectories(const char* terminfo, const char* home, const char* terminfoDirs) {
    std::vector<std::string> dirs;
    const auto add = [&](std::string dir) {
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
    };
    if (terminfo && *terminfo) add(terminfo);
    if (home && *home) add(std::string(home) + "/.terminfo");
    if (terminfoDirs && *terminfoDirs) {
        const std::string_view list(terminfoDirs);
        for (size_t start = 0;;) {
            const size_t colon = std::min(list.find(':', start), list.size());
            const std::string_view dir = list.substr(start, colon - start);
            add(dir.empty() ? std::string(kSystemDirectory) : std::string(dir));
            if (colon == list.size()) break;
            start = colon + 1;
        }
    }
    for (const char* dir : kDefaultDirectories) add(dir);
    return dirs;
}

namespace {

std::optional<TerminfoFacts> readEntryFile(const std::string& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer; then only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<TerminfoFacts> facts;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(kTerminfoEntryMax)) {
        std::array<char, kTerminfoEntryMax> buffer;
        const auto size = static_cast<size_t>(st.st_size);
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd, buffer.data() + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got == size) facts = parseTerminfoEntry(std::string_view(buffer.data(), size));
    }
    ::close(fd);
    return facts;
}

}  // namespace

std::optional<TerminfoFacts> findTerminfoEntry(std::string_view term, const std::vector<std::string>& dirs) {
    if (!isSafeTerminalName(term)) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(term[0]);
    const std::string byCharacter = std::string(1, term[0]) + "/" + std::string(term);
    const std::string byHex = std::string{kHex[first >> 4], kHex[first & 15]} + "/" + std::string(term);
    for (const std::string& dir : dirs) {
        for (const std::string* leaf : {&byCharacter, &byHex}) {
            if (auto facts = readEntryFile(dir + "/" + *leaf)) return facts;
        }
    }
    return std::nullopt;
}

}  // namespace rt::term
