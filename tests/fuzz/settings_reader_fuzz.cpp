// Arbitrary bytes as the settings file. Besides crashes, hangs and memory,
// checks the buffered reader against a plain one over the whole input, and
// short decimal fields against the C library's conversion.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "editor/settings_file.h"
#include "rt/error.h"
#include "rt/files.h"
#include "rt/internal/files_numeric.h"
#include "scratch_file.h"

namespace {

// The value of one field, or minus the error number.
int outcome(const std::function<int16_t()>& read) {
    try {
        return read();
    } catch (const rt::RuntimeError& e) {
        if (e.number() != rt::errOverflow && e.number() != rt::errInputPastEndOfFile) std::abort();
        return -e.number();
    }
}

// The field rules applied to the whole input held in memory.
class PlainReader {
public:
    explicit PlainReader(std::string_view s) : s_(s) {}

    int16_t next() {
        skip(' ');
        if (pos_ == s_.size()) rt::raiseError(rt::errInputPastEndOfFile);
        const size_t start = pos_;
        while (pos_ < s_.size() && !isEnd(s_[pos_])) ++pos_;
        const std::string_view field = s_.substr(start, pos_ - start);
        if (at(',')) {
            ++pos_;
        } else if (at('\r')) {
            endLine();
        } else if (at(' ')) {
            skip(' ');
            if (at(',')) ++pos_;
            else if (at('\r')) endLine();
        }
        return rt::NumericField::convert(field);
    }

private:
    static bool isEnd(char c) { return c == ',' || c == ' ' || c == '\r'; }
    bool at(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
    void skip(char c) {
        while (at(c)) ++pos_;
    }
    void endLine() {
        ++pos_;
        if (at('\n')) ++pos_;
    }

    std::string_view s_;
    size_t pos_ = 0;
};

// A short plain decimal, converted by strtod and rounded half to even.
void checkAgainstStrtod(std::string_view text) {
    if (text.empty() || text.size() > 24) return;
    int mantissaDigits = 0;
    bool inExponent = false;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit && c != '.' && c != '+' && c != '-' && c != 'e' && c != 'E') return;
        if (c == 'e' || c == 'E') inExponent = true;
        if (digit && !inExponent) ++mantissaDigits;
    }
    if (mantissaDigits > 15) return;
    const std::string copy(text);
    const double d = std::strtod(copy.c_str(), nullptr);
    const double rounded = std::nearbyint(d);
    const int expected = std::isfinite(rounded) && rounded >= -32768 && rounded <= 32767
                             ? static_cast<int>(rounded)
                             : -rt::errOverflow;
    if (outcome([&] { return rt::NumericField::convert(text); }) != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkAgainstStrtod(bytes);

    const std::string& dir = fuzz_support::scratchDirectory().path();
    fuzz_support::writeFile(dir + "/" + editor::kSettingsNewName, data, size);
    rt::FileTable files;
    editor::SettingsReader reader(files, dir);
    reader.open();
    PlainReader plain(bytes);
    for (int i = 0; i <= editor::kSettingsValues; ++i) {
        const int got = outcome([&] { return reader.next(); });
        if (got != outcome([&] { return plain.next(); })) std::abort();
        if (got == -rt::errInputPastEndOfFile) break;
    }
    reader.close();
    return 0;
}
