// The settings file: 21 integers, one per line, kept in the current
// directory or in a file the user names. The reader offers one value at a
// time so that each is applied before the next is read; the writer commits
// the whole file or nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rt/files.h"

namespace editor {

inline constexpr int kSettingsValues = 21;
// A longer file is damaged, however it came about: a save writes about 150
// bytes, and 21 fields of 1 KiB each would still fit.
inline constexpr uint64_t kSettingsMaxBytes = 64 * 1024;
// The name users see in messages, whatever the spelling on disk.
inline constexpr char kSettingsDisplayName[] = "HUEBENCH.INI";
// The spelling a new settings file gets.
inline constexpr char kSettingsNewName[] = "Huebench.INI";

// Which of `names` is the settings file: a spelling of HUEBENCH.INI in any
// case; of several, "Huebench.INI", "HUEBENCH.INI", "huebench.ini", then the
// rest in byte order. Empty when there is none.
std::string pickSettingsName(const std::vector<std::string>& names);

// The settings file in `directory`, for reading and for writing: the spelling
// that exists there, else "Huebench.INI". A directory that cannot be listed
// is asked for each spelling in turn, which finds the same file.
std::string settingsFilePath(const std::string& directory = ".", rt::FileSystem& fs = rt::systemFileSystem());

class SettingsReader {
public:
    // A `chosenPath` is the file used, exactly as named, in place of the
    // settings file in `directory`.
    explicit SettingsReader(rt::FileTable& files = rt::files(), std::string directory = ".",
                            std::string chosenPath = {});
    ~SettingsReader();
    SettingsReader(const SettingsReader&) = delete;
    SettingsReader& operator=(const SettingsReader&) = delete;

    // 53 when there is no settings file, 75 when it is longer than
    // kSettingsMaxBytes, or the file's own open error.
    void open();
    // As open(), but false where there is no settings file, raising nothing:
    // a start without one is no error.
    bool openIfPresent();
    // The next field: 62 past the end, 6 outside 16 bits, 75 when the file
    // has grown past kSettingsMaxBytes.
    int16_t next();
    // Does nothing when not open.
    void close();

private:
    rt::FileTable& files_;
    std::string directory_;
    std::string chosenPath_;
    int16_t number_ = 0;
};

// An error from open() or write() means nothing was saved and the old file
// is as it was; so does one from commit(), which is the last step. Only a
// commit() that returns has saved the settings.
class SettingsWriter {
public:
    // `chosenPath` as for the reader.
    explicit SettingsWriter(rt::FileTable& files = rt::files(), std::string directory = ".",
                            std::string chosenPath = {});
    ~SettingsWriter();  // abandons what was not committed
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;

    void open();
    void write(int16_t value);
    // Replaces the settings file with what was written. The file is closed
    // whether or not this succeeds.
    void commit();
    // Drops what was written; does nothing when not open.
    void abandon() noexcept;
    bool isOpen() const { return number_ != 0; }

private:
    rt::FileTable& files_;
    std::string directory_;
    std::string chosenPath_;
    int16_t number_ = 0;
};

}  // namespace editor
