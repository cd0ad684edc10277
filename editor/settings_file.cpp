#include "editor/settings_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "rt/error.h"

namespace editor {

namespace {

// Spellings preferred when several exist; the writer's own comes first.
constexpr const char* kPreferredSpellings[] = {kSettingsNewName, "HUEBENCH.INI", "huebench.ini"};

bool isSettingsName(const std::string& name) {
    constexpr std::string_view wanted = kSettingsDisplayName;
    if (name.size() != wanted.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != wanted[i]) return false;
    }
    return true;
}

int rank(const std::string& name) {
    for (int i = 0; i < 3; ++i)
        if (name == kPreferredSpellings[i]) return i;
    return 3;
}

std::string join(const std::string& directory, const std::string& name) {
    if (directory == ".") return name;
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

// For a directory that cannot be listed: every case spelling in the order
// the listing would rank them, so that the same file wins.
std::string firstSpellingThatExists(rt::FileSystem& fs, const std::string& directory) {
    auto exists = [&](const std::string& name) {
        struct stat st {};
        return fs.lstat(join(directory, name), st) == 0;
    };
    for (const char* spelling : kPreferredSpellings)
        if (exists(spelling)) return spelling;

    // Upper case sorts before lower, so counting up with a set bit meaning
    // lower case walks the spellings in byte order.
    const std::string upper = kSettingsDisplayName;
    std::vector<size_t> letters;
    for (size_t i = 0; i < upper.size(); ++i)
        if (upper[i] >= 'A' && upper[i] <= 'Z') letters.push_back(i);
    const unsigned long count = 1UL << letters.size();
    for (unsigned long n = 0; n < count; ++n) {
        std::string name = upper;
        for (size_t k = 0; k < letters.size(); ++k)
            if (n & (1UL << (letters.size() - 1 - k)))
                name[letters[k]] = static_cast<char>(name[letters[k]] - 'A' + 'a');
        if (rank(name) == 3 && exists(name)) return name;
    }
    return {};
}

}  // namespace

std::string pickSettingsName(const std::vector<std::string>& names) {
    const std::string* best = nullptr;
    for (const auto& name : names) {
        if (!isSettingsName(name)) continue;
        if (best == nullptr || std::make_pair(rank(name), std::string_view(name)) <
                                   std::make_pair(rank(*best), std::string_view(*best)))
            best = &name;
    }
    return best ? *best : std::string();
}

std::string settingsFilePath(const std::string& directory, rt::FileSystem& fs) {
    std::vector<std::string> names;
    std::string name = fs.listDirectory(directory, names) == 0 ? pickSettingsName(names)
                                                                : firstSpellingThatExists(fs, directory);
    if (name.empty()) name = kSettingsNewName;
    return join(directory, name);
}

namespace {
std::string pathToOpen(const std::string& directory, const std::string& chosenPath, rt::FileSystem& fs) {
    return chosenPath.empty() ? settingsFilePath(directory, fs) : chosenPath;
}
}  // namespace

SettingsReader::SettingsReader(rt::FileTable& files, std::string directory, std::string chosenPath)
    : files_(files), directory_(std::move(directory)), chosenPath_(std::move(chosenPath)) {}

SettingsReader::~SettingsReader() { close(); }

void SettingsReader::open() {
    if (!openIfPresent()) rt::raiseError(rt::errFileNotFound);
}

bool SettingsReader::openIfPresent() {
    close();
    const int16_t number = files_.freeFile();
    if (!files_.openInputIfPresent(number, pathToOpen(directory_, chosenPath_, files_.fileSystem()),
                                   kSettingsMaxBytes))
        return false;
    number_ = number;
    return true;
}

int16_t SettingsReader::next() {
    if (number_ == 0) rt::raiseError(rt::errBadFileNameOrNumber);
    return files_.readIntegerField(number_);
}

void SettingsReader::close() {
    if (number_ == 0) return;
    files_.close(number_);
    number_ = 0;
}

SettingsWriter::SettingsWriter(rt::FileTable& files, std::string directory, std::string chosenPath)
    : files_(files), directory_(std::move(directory)), chosenPath_(std::move(chosenPath)) {}

SettingsWriter::~SettingsWriter() { abandon(); }

void SettingsWriter::open() {
    abandon();
    const int16_t number = files_.freeFile();
    files_.openOutput(number, pathToOpen(directory_, chosenPath_, files_.fileSystem()));
    number_ = number;
}

void SettingsWriter::write(int16_t value) {
    if (number_ == 0) rt::raiseError(rt::errBadFileNameOrNumber);
    files_.writeIntegerLine(number_, value);
}

void SettingsWriter::commit() {
    if (number_ == 0) rt::raiseError(rt::errBadFileNameOrNumber);
    const int16_t number = number_;
    number_ = 0;
    files_.close(number);
}

void SettingsWriter::abandon() noexcept {
    if (number_ == 0) return;
    files_.abandon(number_);
    number_ = 0;
}

}  // namespace editor
