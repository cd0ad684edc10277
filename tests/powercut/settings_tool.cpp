// The settings file as the program saves and reads it, from a command line,
// for the guest the power-cut test runs:
//
//   settings_tool save PATH V1 ... V21   saves the 21 values as OK does
//   settings_tool read PATH              the 21 values as the next start reads them
//
// With --commit-after-truncate before PATH, the save has the file system's
// journal committed right after any truncation, as its commit timer can do
// at any moment: by syncing another file beside it.
//
// Either prints the run-time error and ends with 1 when it fails.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/settings_file.h"
#include "rt/error.h"

namespace {

class CommitAfterTruncate : public rt::FileSystem {
public:
    explicit CommitAfterTruncate(std::string beside) : beside_(std::move(beside)) {}
    int ftruncate(int fd, off_t length) override {
        const int err = rt::FileSystem::ftruncate(fd, length);
        const int other = ::open(beside_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (other >= 0) {
            if (::write(other, "x", 1) == 1) ::fsync(other);
            ::close(other);
        }
        return err;
    }

private:
    std::string beside_;
};

int save(rt::FileSystem& fs, const std::string& path, char* values[]) {
    rt::FileTable table(fs);
    editor::SettingsWriter writer(table, ".", path);
    writer.open();
    for (int i = 0; i < editor::kSettingsValues; ++i) writer.write(static_cast<int16_t>(std::atoi(values[i])));
    writer.commit();
    return 0;
}

int read(const std::string& path) {
    editor::SettingsReader reader(rt::files(), ".", path);
    reader.open();
    std::string line;
    for (int i = 0; i < editor::kSettingsValues; ++i) line += (i ? " " : "") + std::to_string(reader.next());
    std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "save" && argc == 3 + editor::kSettingsValues) return save(rt::systemFileSystem(), argv[2], argv + 3);
        if (command == "save" && argc == 4 + editor::kSettingsValues && std::string(argv[2]) == "--commit-after-truncate") {
            const std::string path = argv[3];
            CommitAfterTruncate fs(path.substr(0, path.rfind('/') + 1) + "commit");
            return save(fs, path, argv + 4);
        }
        if (command == "read" && argc == 3) return read(argv[2]);
    } catch (const rt::RuntimeError& e) {
        std::printf("error %d\n", e.number());
        return 1;
    }
    std::fprintf(stderr, "usage: settings_tool save [--commit-after-truncate] PATH V1 ... V21 | settings_tool read PATH\n");
    return 2;
}
