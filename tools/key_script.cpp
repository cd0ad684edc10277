#include "tools/key_script.h"

#include <cctype>
#include <charconv>
#include <map>
#include <sstream>

namespace tools {

namespace {

const std::map<std::string, int16_t>& namedKeys() {
    static const std::map<std::string, int16_t> keys = [] {
        std::map<std::string, int16_t> k = {
            {"tab", rt::keyTab},       {"enter", rt::keyEnter},   {"esc", rt::keyEscape},  {"space", rt::keySpace},
            {"up", rt::keyUp},         {"down", rt::keyDown},     {"left", rt::keyLeft},   {"right", rt::keyRight},
            {"home", rt::keyHome},     {"end", rt::keyEnd},       {"pgup", rt::keyPageUp}, {"pgdn", rt::keyPageDown},
            {"ins", rt::keyInsert},    {"del", rt::keyDelete},    {"bksp", rt::keyBackspace},
        };
        for (int i = 1; i <= 12; ++i) k["f" + std::to_string(i)] = static_cast<int16_t>(rt::keyF1 + i - 1);
        return k;
    }();
    return keys;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool parseCell(std::string_view s, int& row, int& col) {
    auto comma = s.find(',');
    if (comma == std::string_view::npos) return false;
    auto a = std::from_chars(s.data(), s.data() + comma, row);
    auto b = std::from_chars(s.data() + comma + 1, s.data() + s.size(), col);
    return a.ec == std::errc() && b.ec == std::errc() && a.ptr == s.data() + comma && b.ptr == s.data() + s.size();
}

void parseMouse(const std::string& verb, std::string_view cell, const std::string& token,
                std::vector<rt::InputEvent>& out) {
    int row = 0, col = 0;
    if (!parseCell(cell, row, col)) throw ScriptError("bad cell in '" + token + "'");
    using A = rt::MouseAction;
    auto ev = [&](A a, rt::MouseButton b = rt::MouseButton::Left) {
        out.emplace_back(rt::MouseEvent{a, b, row, col, 0});
    };
    if (verb == "click") {
        ev(A::Press);
        ev(A::Release);
    } else if (verb == "press") ev(A::Press);
    else if (verb == "release") ev(A::Release);
    else if (verb == "drag") ev(A::Drag);
    else if (verb == "wheelup") ev(A::WheelUp, rt::MouseButton::None);
    else if (verb == "wheeldown") ev(A::WheelDown, rt::MouseButton::None);
    else throw ScriptError("unknown mouse action in '" + token + "'");
}

}  // namespace

std::vector<rt::InputEvent> parseKeyScript(std::string_view script) {
    std::vector<rt::InputEvent> out;
    std::istringstream in{std::string(script)};
    std::string token;
    while (in >> token) {
        if (auto colon = token.find(':'); colon != std::string::npos && colon > 0) {
            parseMouse(lower(token.substr(0, colon)), std::string_view(token).substr(colon + 1), token, out);
            continue;
        }
        std::string_view rest = token;
        int16_t shift = 0;
        while (rest.size() > 2 && rest[1] == '-') {
            switch (rest[0]) {
            case 'S': shift |= rt::shiftShift; break;
            case 'C': shift |= rt::shiftCtrl; break;
            case 'A': shift |= rt::shiftAlt; break;
            default: throw ScriptError("unknown modifier in '" + token + "'");
            }
            rest.remove_prefix(2);
        }
        if (rest.size() == 1) {
            const char c = rest[0];
            const int16_t code = static_cast<int16_t>(std::toupper(static_cast<unsigned char>(c)));
            const bool typed = (shift & (rt::shiftCtrl | rt::shiftAlt)) == 0;
            out.emplace_back(rt::KeyEvent{code, shift, static_cast<uint8_t>(typed ? c : 0)});
            continue;
        }
        auto it = namedKeys().find(lower(rest));
        if (it == namedKeys().end()) throw ScriptError("unknown key '" + token + "'");
        const uint8_t ch = it->second == rt::keySpace && shift == 0 ? ' ' : 0;
        out.emplace_back(rt::KeyEvent{it->second, shift, ch});
    }
    return out;
}

}  // namespace tools
