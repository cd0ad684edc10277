#include "rt/printable.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>

#include <cctype>
#include <optional>

namespace rt {

namespace {

void hexByte(std::string& out, unsigned char b) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

bool continuation(unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return b >= low && b <= high;
}

// The length of the well-formed UTF-8 sequence at the start of `s` (the
// Unicode standard's table 3-7: no overlong form, no surrogate, nothing
// past U+10FFFF), 0 where none starts there.
size_t sequenceLength(std::string_view s) {
    const auto at = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
    const unsigned char b = at(0);
    // The second byte's range narrows for the leads whose first forms are
    // overlong (E0, F0), surrogates (ED) or too large (F4).
    unsigned char low = 0x80, high = 0xBF;
    size_t length = 0;
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b >= 0xE0 && b <= 0xEF) length = 3;
    else if (b >= 0xF0 && b <= 0xF4) length = 4;
    else return 0;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
    if (!continuation(at(1), low, high)) return 0;
    for (size_t i = 2; i < length; ++i)
        if (!continuation(at(i))) return 0;
    return length;
}

// What the locale's name says of its character set: a codeset it names
// (the part after the dot, up to a modifier, compared as the C library
// does, letters and digits only and in any case: "UTF-8", "utf8"), "C" and
// "POSIX", which are ASCII; nothing for a name only its files can answer.
std::optional<bool> utf8ByName(std::string_view name) {
    if (name.empty() || name == "C" || name == "POSIX") return false;
    if (name.find('/') != std::string_view::npos) return std::nullopt;  // a path: its files decide
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    std::string normal;
    for (const char c : codeset) {
        if (c >= 'A' && c <= 'Z') normal += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) normal += c;
    }
    return normal == "utf8";
}

}  // namespace

bool localeIsUtf8() {
    // The variable that names LC_CTYPE's locale, as setlocale reads them.
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"})
        if ((name = std::getenv(var)) && *name) break;
    const std::string_view named = name ? name : "";
    // Most names say it, and loading a locale reads its files (and the alias
    // list first, for a name outside the archive).
    if (const std::optional<bool> byName = utf8ByName(named)) return *byName;
    locale_t l = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!l) {
        // A locale named but not installed (as over ssh, LC_CTYPE=UTF-8): its name says.
        std::string lower;
        for (const char c : named)
            if (c != '-') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower.find("utf8") != std::string::npos;
    }
    const std::string_view codeset = nl_langinfo_l(CODESET, l);
    const bool utf8 = codeset == "UTF-8";
    freelocale(l);
    return utf8;
}

std::string printableText(std::string_view text, bool utf8) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == 0x1B) {
            out += "\\e";
        } else if (b == '\\') {
            out += "\\\\";
        } else if (b < 0x20 || b == 0x7F) {
            hexByte(out, b);
        } else if (b < 0x80) {
            out += static_cast<char>(b);
        } else if (const size_t n = utf8 ? sequenceLength(text.substr(i)) : 0; n != 0) {
            // C2 80 to C2 9F are U+0080-U+009F, C1 in UTF-8.
            const bool c1 = b == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
            for (size_t k = 0; k < n; ++k) {
                if (c1) hexByte(out, static_cast<unsigned char>(text[i + k]));
                else out += text[i + k];
            }
            i += n;
            continue;
        } else {
            hexByte(out, b);
        }
        ++i;
    }
    return out;
}

}  // namespace rt
