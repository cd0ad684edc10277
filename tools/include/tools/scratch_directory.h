// The one scratch directory of the tools, the benchmarks and the tests: made
// unique under TMPDIR (or /tmp), removed with everything in it at the end of
// its life. ScratchCurrentDirectory is also the current directory meanwhile,
// so that the program run in it reads and writes no settings file of the user's.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

class ScratchDirectory {
public:
    // Under `base` where given, else under the system's temporary directory.
    explicit ScratchDirectory(const std::string& prefix = "huebench-test", std::filesystem::path base = {}) {
        std::error_code ec;
        if (base.empty()) base = std::filesystem::temp_directory_path(ec);
        if (ec || base.empty()) base = "/tmp";
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch directory under " + base.string());
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        // Give back the permissions a test took away, so removal works.
        ::chmod(path_.c_str(), 0700);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::optional<std::string> read(const std::string& name) const {
        std::ifstream in(*this / name, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The names in the directory, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string path_;
};

class ScratchCurrentDirectory {
public:
    explicit ScratchCurrentDirectory(const std::string& prefix = "huebench-test")
        : previous_(std::filesystem::current_path()), dir_(prefix) {
        std::filesystem::current_path(dir_.path());
    }
    ~ScratchCurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    ScratchCurrentDirectory(const ScratchCurrentDirectory&) = delete;
    ScratchCurrentDirectory& operator=(const ScratchCurrentDirectory&) = delete;

    const ScratchDirectory& directory() const { return dir_; }
    const std::string& path() const { return dir_.path(); }

private:
    std::filesystem::path previous_;
    ScratchDirectory dir_;  // removed after the current directory is given back
};

}  // namespace tools
