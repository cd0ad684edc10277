// Runs the real program through the headless driver with scripted keys and
// writes the screen as SVG. With --out-dir it writes every standard scene.
#include <unistd.h>

#include <cstdlib>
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
#include "tools/svg_screen.h"

namespace {

struct Scene {
    const char* file;
    int rows;
    const char* keys;
};

// The pictures the README shows.
constexpr Scene kScenes[] = {
    {"default.svg", 25, ""},
    {"bricks.svg", 25, "A-w Down Down Down Down Down Down"},
    {"logo.svg", 25, "A-w Down Down Down Down Down"},
    {"save-question.svg", 25, "A-s A-F4"},
    {"screen-80x50.svg", 50, "Down Down Down A-w Down Down Down Down Down Down Down"},
};

std::string shoot(int rows, const std::string& keys) {
    const auto events = tools::parseKeyScript(keys);
    tools::ScratchCurrentDirectory scratch("huebench-shot");
    rt::HeadlessSession session([] { rt::Start(shell::frmHuebench); }, rows);
    for (const auto& ev : events) session.send(ev);
    return tools::screenToSvg(session.screen());
}

void write(const std::filesystem::path& path, const std::string& svg) {
    std::ofstream out(path, std::ios::binary);
    out << svg;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

int usage() {
    std::cerr << "usage: huebench-screenshot --out-dir DIR\n"
                 "       huebench-screenshot [--rows 25|43|50] [--keys SCRIPT] --out FILE.svg\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::filesystem::path outDir, out;
    std::string keys;
    int rows = 25;
    for (size_t i = 0; i < args.size(); ++i) {
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::runtime_error(args[i] + " needs a value");
            return args[++i];
        };
        try {
            if (args[i] == "--out-dir") outDir = std::filesystem::absolute(value());
            else if (args[i] == "--out") out = std::filesystem::absolute(value());
            else if (args[i] == "--keys") keys = value();
            else if (args[i] == "--rows") rows = std::stoi(value());
            else return usage();
        } catch (const std::exception& e) {
            std::cerr << "huebench-screenshot: " << e.what() << "\n";
            return usage();
        }
    }
    if (rows != 25 && rows != 43 && rows != 50) return usage();
    try {
        if (!outDir.empty()) {
            std::filesystem::create_directories(outDir);
            for (const Scene& s : kScenes) write(outDir / s.file, shoot(s.rows, s.keys));
            return 0;
        }
        if (out.empty()) return usage();
        write(out, shoot(rows, keys));
    } catch (const std::exception& e) {
        std::cerr << "huebench-screenshot: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
