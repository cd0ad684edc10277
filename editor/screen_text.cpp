#include "editor/screen_text.h"

#include <cstdint>

#include "rt/cp437.h"

namespace editor {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point that starts at `at`, advancing past it; kInvalid, having
// consumed one byte, for anything but the shortest well-formed form.
char32_t decode(std::string_view s, size_t& at) {
    const auto lead = static_cast<uint8_t>(s[at++]);
    if (lead < 0x80) return lead;
    int more = 0;
    char32_t cp = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) more = 1, cp = lead & 0x1Fu, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) more = 2, cp = lead & 0x0Fu, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) more = 3, cp = lead & 0x07u, least = 0x10000;
    else return kInvalid;
    size_t next = at;
    for (int i = 0; i < more; ++i, ++next) {
        if (next == s.size()) return kInvalid;
        const auto b = static_cast<uint8_t>(s[next]);
        if ((b & 0xC0u) != 0x80u) return kInvalid;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
    at = next;
    return cp;
}

}  // namespace

std::string ScreenText(std::string_view utf8) {
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        const char32_t cp = decode(utf8, at);
        out += static_cast<char>(cp == kInvalid ? '?' : rt::cp437::fromUnicode(cp));
    }
    return out;
}

}  // namespace editor
