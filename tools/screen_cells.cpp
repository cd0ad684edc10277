// Prints the screen the program means after a key script, as the golden
// screens hold it: each row, then its attributes in hex. The console test
// compares what a real console shows against it.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "rt/internal/headless.h"
#include "rt/program.h"
#include "shell/huebench_form.h"
#include "tools/key_script.h"
#include "tools/scratch_directory.h"

namespace {

int usage() {
    std::cerr << "usage: huebench-cells [--rows 25|43|50] [--keys SCRIPT] [--files DIR]\n"
                 "  --files DIR  copy what the program wrote in its folder (the settings file) into DIR\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string keys;
    std::filesystem::path files;
    int rows = 25;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return usage();
        const std::string& value = args[++i];
        if (args[i - 1] == "--keys") keys = value;
        else if (args[i - 1] == "--files") files = std::filesystem::absolute(value);
        else if (args[i - 1] == "--rows" && (value == "25" || value == "43" || value == "50")) rows = std::stoi(value);
        else return usage();
    }
    try {
        const auto events = tools::parseKeyScript(keys);
        tools::ScratchCurrentDirectory scratch("huebench-cells");
        std::string screen;
        {
            rt::HeadlessSession session([] { rt::Start(shell::frmHuebench); }, rows);
            for (const auto& ev : events)
                if (!session.finished()) session.send(ev);
            const rt::CursorState cursor = session.cursor();
            std::cout << "# huebench after '" << keys << "', 80x" << rows << "; "
                      << (session.finished() ? "ended with status " + std::to_string(session.exitCode()) : "running")
                      << "; cursor ";
            if (cursor.visible) std::cout << cursor.row << "," << cursor.col << "\n";
            else std::cout << "hidden\n";
            std::cout << session.dump();
        }
        if (!files.empty()) {
            std::filesystem::create_directories(files);
            for (const auto& name : scratch.directory().names())
                std::filesystem::copy_file(scratch.directory() / name, files / name,
                                           std::filesystem::copy_options::overwrite_existing);
        }
    } catch (const std::exception& e) {
        std::cerr << "huebench-cells: " << e.what() << "\n";
        return 1;
    }
    return std::cout.flush() ? 0 : 1;
}
