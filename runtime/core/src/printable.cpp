#include "rt/printable.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>

#include <cctype>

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

}  // namespace

bool localeIsUtf8() {
    locale_t l = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!l) {
        // A locale named but not installed (as over ssh): its name says.
        const char* name = nullptr;
        for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"})
            if ((name = std::getenv(var)) && *name) break;
        std::string lower;
        for (const char* c = name ? name : ""; *c; ++c)
            if (*c != '-') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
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
