// Drives the real program as a user would, and reads back what the module
// holds, for the editor's behaviour tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/huebench.h"
#include "rt/internal/headless.h"
#include "rt/input.h"
#include "rt/internal/runtime.h"
#include "rt/program.h"
#include "support/program_session.h"

namespace editor_tests {

// The runtime's start-up appearance as the program reads it back.
inline const std::vector<int16_t> kStartAppearance = {15, 7, 0, -1, 0, 0, 7, 176, 8, 7,
                                                      0,  0, 7, 7,  0, -1, 0, 15};

inline editor::Huebench& moduleOf(rt::Runtime& runtime) {
    for (const auto& f : runtime.forms())
        if (f->name() == "frmHuebench") return *std::static_pointer_cast<editor::Huebench>(f->attachment);
    throw std::logic_error("frmHuebench is not loaded");
}

// Runs `f(module, runtime)` on the program's thread while it waits.
template <class F>
void inspect(rt::HeadlessSession& s, F&& f) {
    s.call([&](rt::Runtime& runtime) { f(moduleOf(runtime), runtime); });
}

inline std::vector<int16_t> appearanceOf(rt::HeadlessSession& s) {
    std::vector<int16_t> v;
    s.call([&](rt::Runtime& runtime) {
        for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) v.push_back(runtime.appearance().read(i));
    });
    return v;
}

inline int16_t settingsChanged(rt::HeadlessSession& s) {
    int16_t v = 0;
    inspect(s, [&](editor::Huebench& m, rt::Runtime&) { v = m.SettingsChanged; });
    return v;
}

inline std::string focusedName(rt::HeadlessSession& s) {
    std::string name;
    s.call([&](rt::Runtime& runtime) {
        if (rt::Form* f = runtime.activeForm(); f && f->focused())
            name = f->focused()->name() + (f->focused()->index() >= 0 ? "(" + std::to_string(f->focused()->index()) + ")" : "");
    });
    return name;
}

// The settings file as the program writes it.
inline std::string settingsText(const std::vector<int16_t>& values) {
    std::string out;
    for (int16_t v : values) out += (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v) + " \r\n";
    return out;
}

inline void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 18 appearance values, the wallpaper entry and the two dialog colours.
inline std::vector<int16_t> settings(std::vector<int16_t> appearance, int16_t wallpaper, int16_t fore, int16_t back) {
    appearance.push_back(wallpaper);
    appearance.push_back(fore);
    appearance.push_back(back);
    return appearance;
}

inline std::string screenText(const rt::HeadlessSession& s) {
    std::string out;
    for (int r = 0; r < s.rows(); ++r) out += s.rowText(r) + "\n";
    return out;
}

inline bool shows(const rt::HeadlessSession& s, const std::string& text) {
    return screenText(s).find(text) != std::string::npos;
}

inline void clickControl(rt::HeadlessSession& s, const std::string& name, int16_t index = -1) {
    const rt::Rect r = testing_support::controlRect(s, name, index);
    s.click(r.top, r.left + (r.width - 1) / 2);
}

// Selects list entry `k` with the keyboard, as from the list's access key.
inline void selectElement(rt::HeadlessSession& s, int k) {
    s.alt('E');
    s.key(rt::keyHome);
    for (int i = 0; i < k; ++i) s.key(rt::keyDown);
}

// Selects wallpaper entry `k` the same way; the entries on the way are chosen too.
inline void selectWallpaper(rt::HeadlessSession& s, int k) {
    s.alt('W');
    s.key(rt::keyHome);
    for (int i = 0; i < k; ++i) s.key(rt::keyDown);
}

// The two rows of a swatch as the screen shows them.
inline bool swatchMarked(const rt::HeadlessSession& s, rt::Rect r) {
    return s.cell(r.top, r.left).ch == 0xDA && s.cell(r.top, r.left + 1).ch == 0xBF &&
           s.cell(r.top + 1, r.left).ch == 0xC0 && s.cell(r.top + 1, r.left + 1).ch == 0xD9;
}

// The row where `text` is shown, or -1.
inline int rowShowing(const rt::HeadlessSession& s, const std::string& text) {
    for (int r = 0; r < s.rows(); ++r)
        if (s.rowText(r).find(text) != std::string::npos) return r;
    return -1;
}

// A message box showing `text` on one line, under the title `title`.
inline bool showsMessage(const rt::HeadlessSession& s, const std::string& text, const std::string& title = "Huebench") {
    const int row = rowShowing(s, text);
    return row >= 2 && s.rowText(row - 2).find(" " + title + " ") != std::string::npos;
}

// What the program left in force as its window went: recorded by a watch
// on the form's Unload, after the program's own procedure has run.
struct Farewell {
    bool seen = false;
    std::vector<int16_t> appearance;
    int16_t wallpaper = 0;
};

inline std::shared_ptr<Farewell> watchUnload(rt::HeadlessSession& s) {
    auto farewell = std::make_shared<Farewell>();
    inspect(s, [&](editor::Huebench& m, rt::Runtime&) {
        auto procedure = m.frmHuebench.onUnload;
        m.frmHuebench.onUnload = [procedure, farewell, &m](int16_t& cancel) {
            procedure(cancel);
            if (cancel != 0) return;
            farewell->seen = true;
            farewell->appearance.clear();
            for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) farewell->appearance.push_back(rt::ScreenAppearance().read(i));
            farewell->wallpaper = m.cboWallpaper.selectedIndex();
        };
    });
    return farewell;
}

// A desktop cell no form covers, on a 25-row screen with the dialog centred.
constexpr int kDesktopRow = 0, kDesktopCol = 0;

}  // namespace editor_tests
