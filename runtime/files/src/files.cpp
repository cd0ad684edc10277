#include "rt/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>

#include "files_open_file.h"
#include "rt/error.h"
#include "rt/internal/files_numeric.h"

namespace rt {

using detail::OpenFile;

namespace {

bool validNumber(int16_t number) {
    return number >= FileTable::kFirstNumber && number <= FileTable::kLastNumber;
}

constexpr int kEnd = -1;

int peekByte(FileSystem& fs, OpenFile& f) {
    if (f.inPos == f.inLen) {
        if (f.atEnd) return kEnd;
        // One byte past the bound is asked for, to tell a file that grew.
        const uint64_t left = f.inLimit - f.inTotal;
        const size_t wanted = left < f.in.size() ? static_cast<size_t>(left) + 1 : f.in.size();
        size_t got = 0;
        if (int err = fs.read(f.fd, f.in.data(), wanted, got)) raiseError(errorForErrno(err));
        if (got > left) raiseError(errPathFileAccess);
        f.inTotal += got;
        f.inPos = 0;
        f.inLen = got;
        // A file that shrinks under us simply ends sooner.
        if (got == 0) {
            f.atEnd = true;
            return kEnd;
        }
    }
    return static_cast<unsigned char>(f.in[f.inPos]);
}

void consumeByte(OpenFile& f) { ++f.inPos; }

void skipSpaces(FileSystem& fs, OpenFile& f) {
    while (peekByte(fs, f) == ' ') consumeByte(f);
}

void consumeIf(FileSystem& fs, OpenFile& f, int c) {
    if (peekByte(fs, f) == c) consumeByte(f);
}

int16_t readField(FileSystem& fs, OpenFile& f) {
    skipSpaces(fs, f);
    if (peekByte(fs, f) == kEnd) raiseError(errInputPastEndOfFile);

    NumericField number;
    int c;
    while ((c = peekByte(fs, f)) != kEnd && c != ',' && c != ' ' && c != '\r') {
        // Scans what is buffered in one go: a field may be very long.
        const char* p = f.in.data() + f.inPos;
        const char* const end = f.in.data() + f.inLen;
        for (; p != end && *p != ',' && *p != ' ' && *p != '\r'; ++p)
            if (!number.done()) number.feed(static_cast<unsigned char>(*p));
        f.inPos = static_cast<size_t>(p - f.in.data());
    }
    if (c == ',') {
        consumeByte(f);
    } else if (c == '\r') {
        consumeByte(f);
        consumeIf(fs, f, '\n');
    } else if (c == ' ') {
        skipSpaces(fs, f);
        const int after = peekByte(fs, f);
        if (after == ',') {
            consumeByte(f);
        } else if (after == '\r') {
            consumeByte(f);
            consumeIf(fs, f, '\n');
        }
    }
    return number.value();
}

}  // namespace

FileTable::FileTable(FileSystem& fs) : fs_(fs) {}

FileTable::~FileTable() {
    for (int16_t n = kFirstNumber; n <= kLastNumber; ++n) abandon(n);
}

OpenFile* FileTable::find(int16_t number) const {
    return validNumber(number) ? files_[static_cast<size_t>(number)].get() : nullptr;
}

void FileTable::claim(int16_t number) const {
    if (!validNumber(number) || find(number) != nullptr) raiseError(errBadFileNameOrNumber);
}

int16_t FileTable::freeFile() const {
    for (int16_t n = kFirstNumber; n <= kLastNumber; ++n)
        if (find(n) == nullptr) return n;
    raiseError(errBadFileNameOrNumber);
}

bool FileTable::isOpen(int16_t number) const { return find(number) != nullptr; }

void FileTable::openInput(int16_t number, const std::string& path, uint64_t maxBytes) {
    if (!openInputIfPresent(number, path, maxBytes)) raiseError(errorForErrno(ENOENT));
}

bool FileTable::openInputIfPresent(int16_t number, const std::string& path, uint64_t maxBytes) {
    claim(number);
    if (path.empty() || path.find('\0') != std::string::npos) raiseError(errBadFileNameOrNumber);
    int fd = -1;
    // Non-blocking so that a FIFO in the file's place cannot stall the open.
    if (int err = fs_.open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0, fd)) {
        if (err == ENOENT) return false;
        raiseError(errorForErrno(err));
    }
    struct stat st {};
    // A directory, a device or a pipe has no end to read up to.
    if (fs_.fstat(fd, st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > maxBytes) {
        fs_.close(fd);
        raiseError(errPathFileAccess);
    }
    auto file = std::make_unique<OpenFile>(OpenFile::Mode::Input, fd);
    file->inLimit = maxBytes;
    files_[static_cast<size_t>(number)] = std::move(file);
    return true;
}

void FileTable::openOutput(int16_t number, const std::string& path) {
    claim(number);
    if (path.empty() || path.find('\0') != std::string::npos) raiseError(errBadFileNameOrNumber);
    files_[static_cast<size_t>(number)] = detail::createOutput(fs_, path);
}

void FileTable::writeIntegerLine(int16_t number, int16_t value) {
    OpenFile* f = find(number);
    if (f == nullptr || f->mode != OpenFile::Mode::Output) raiseError(errBadFileNameOrNumber);

    char line[16];
    char* p = line;
    *p++ = value < 0 ? '-' : ' ';
    const int32_t magnitude = value < 0 ? -int32_t{value} : int32_t{value};
    p = std::to_chars(p, line + sizeof line, magnitude).ptr;
    *p++ = ' ';
    *p++ = '\r';
    *p++ = '\n';
    const auto length = static_cast<size_t>(p - line);

    if (f->outLen + length > f->out.size()) detail::flushOutput(fs_, *f);
    std::copy(line, p, f->out.begin() + static_cast<std::ptrdiff_t>(f->outLen));
    f->outLen += length;
}

int16_t FileTable::readIntegerField(int16_t number) {
    OpenFile* f = find(number);
    if (f == nullptr) raiseError(errBadFileNameOrNumber);
    if (f->mode != OpenFile::Mode::Input) raiseError(errInputPastEndOfFile);
    return readField(fs_, *f);
}

void FileTable::close(int16_t number) {
    if (find(number) == nullptr) return;
    // The number is free again whatever the commit does.
    std::unique_ptr<OpenFile> f = std::move(files_[static_cast<size_t>(number)]);
    if (f->mode == OpenFile::Mode::Output) detail::commitOutput(fs_, *f);
    else fs_.close(f->fd);
}

void FileTable::abandon(int16_t number) noexcept {
    if (find(number) == nullptr) return;
    std::unique_ptr<OpenFile> f = std::move(files_[static_cast<size_t>(number)]);
    if (f->mode == OpenFile::Mode::Output) detail::dropOutput(fs_, *f);
    else fs_.close(f->fd);
}

void FileTable::closeAll() noexcept {
    for (int16_t n = kFirstNumber; n <= kLastNumber; ++n) {
        try {
            close(n);
        } catch (...) {
            // Reported to no one: the program is ending.
        }
    }
}

FileTable& files() {
    thread_local FileTable table;
    return table;
}

}  // namespace rt
