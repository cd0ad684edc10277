// The settings file as the program saves and reads it, from a command line,
// for the guest the power-cut test runs:
//
//   settings_tool save PATH V1 ... V21   saves the 21 values as OK does
//   settings_tool read PATH              the 21 values as the next start reads them
//
// Either prints the run-time error and ends with 1 when it fails.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/settings_file.h"
#include "rt/error.h"

namespace {

int save(const std::string& path, char* values[]) {
    editor::SettingsWriter writer(rt::files(), ".", path);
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
        if (command == "save" && argc == 3 + editor::kSettingsValues) return save(argv[2], argv + 3);
        if (command == "read" && argc == 3) return read(argv[2]);
    } catch (const rt::RuntimeError& e) {
        std::printf("error %d\n", e.number());
        return 1;
    }
    std::fprintf(stderr, "usage: settings_tool save PATH V1 ... V21 | settings_tool read PATH\n");
    return 2;
}
