#include "editor/settings_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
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

std::vector<std::string> settingsNamesIn(const std::string& directory, bool& listed) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
    listed = dir != nullptr;
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        if (isSettingsName(name)) names.push_back(std::move(name));
    }
    return names;
}

std::string join(const std::string& directory, const std::string& name) {
    if (directory == ".") return name;
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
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

std::string settingsFilePath(const std::string& directory) {
    bool listed = false;
    std::string name = pickSettingsName(settingsNamesIn(directory, listed));
    if (!listed) {
        // A directory we may search but not list: try the known spellings.
        for (const char* spelling : kPreferredSpellings) {
            struct stat st {};
            if (::lstat(join(directory, spelling).c_str(), &st) == 0) {
                name = spelling;
                break;
            }
        }
    }
    if (name.empty()) name = kSettingsNewName;
    return join(directory, name);
}

SettingsReader::SettingsReader(rt::FileTable& files, std::string directory)
    : files_(files), directory_(std::move(directory)) {}

SettingsReader::~SettingsReader() { close(); }

void SettingsReader::open() {
    close();
    const int16_t number = files_.freeFile();
    files_.openInput(number, settingsFilePath(directory_));
    number_ = number;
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

SettingsWriter::SettingsWriter(rt::FileTable& files, std::string directory)
    : files_(files), directory_(std::move(directory)) {}

SettingsWriter::~SettingsWriter() { abandon(); }

void SettingsWriter::open() {
    abandon();
    const int16_t number = files_.freeFile();
    files_.openOutput(number, settingsFilePath(directory_));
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
