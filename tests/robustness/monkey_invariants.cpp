#include "robustness/monkey_invariants.h"

#include <cctype>
#include <sstream>

#include "editor/choice_tables.h"
#include "rt/appearance.h"

namespace monkey {

namespace {

constexpr uint8_t kMark[2][2] = {{0xDA, 0xBF}, {0xC0, 0xD9}};

template <class T>
std::string str(const T& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

void expectEqual(std::vector<std::string>& problems, const std::string& what, long actual, long expected) {
    if (actual != expected) problems.push_back(what + " is " + str(actual) + ", expected " + str(expected));
}

bool validEntry(int i, int16_t v) {
    if (i == rt::WindowShadow || i == rt::ThreeD) return v == 0 || v == -1;
    if (i == rt::DesktopPattern) return v >= 0 && v <= 255;
    return v >= 0 && v <= 15;
}

void checkArray(std::vector<std::string>& problems, const char* name, const SwatchStates& swatches,
                int16_t markedSwatch) {
    int marks = 0, stops = 0;
    for (int k = 0; k < editor::kSwatchCount; ++k) {
        const SwatchState& st = swatches[static_cast<size_t>(k)];
        const std::string which = std::string(name) + "(" + str(k) + ")";
        if (st.marked) ++marks;
        if (st.tabStop) ++stops;
        if (k == markedSwatch) {
            if (!st.marked) problems.push_back(which + " is the marked swatch but shows no mark");
            if (!st.tabStop) problems.push_back(which + " is the marked swatch but no tab stop");
        } else {
            if (!st.clear) problems.push_back(which + " is not marked but not clear either");
            if (st.tabStop) problems.push_back(which + " is a tab stop but not the marked swatch");
        }
        expectEqual(problems, which + " back colour", st.backColor, k);
    }
    expectEqual(problems, std::string("marked swatches in ") + name, marks, 1);
    expectEqual(problems, std::string("tab stops in ") + name, stops, 1);
}

bool isSettingsName(const std::string& name) {
    constexpr std::string_view wanted = "HUEBENCH.INI";
    if (name.size() != wanted.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != wanted[i]) return false;
    return true;
}

}  // namespace

std::vector<std::string> checkDialog(const Observation& o) {
    std::vector<std::string> problems;
    if (!o.formFound) return {"frmHuebench is not loaded while the program runs"};

    expectEqual(problems, "Restoring", o.restoring, 0);
    if (o.settingsChanged != 0 && o.settingsChanged != -1)
        problems.push_back("SettingsChanged is " + str(o.settingsChanged));
    for (int i = 0; i < rt::AppearanceTable::kEntries; ++i)
        if (!validEntry(i, o.appearance[static_cast<size_t>(i)]))
            problems.push_back("ScreenAppearance(" + str(i) + ") is " + str(o.appearance[static_cast<size_t>(i)]));
    if (o.dialogFore < 0 || o.dialogFore > 15) problems.push_back("DialogForeColor is " + str(o.dialogFore));
    if (o.dialogBack < 0 || o.dialogBack > 15) problems.push_back("DialogBackColor is " + str(o.dialogBack));

    // The check boxes and the wallpaper box show what the table holds.
    expectEqual(problems, "chkThreeD.Value", o.threeDValue, -o.appearance[rt::ThreeD]);
    expectEqual(problems, "chkShadow.Value", o.shadowValue, -o.appearance[rt::WindowShadow]);
    if (o.wallpaper < 0 || o.wallpaper >= editor::kWallpaperCount) {
        problems.push_back("cboWallpaper.SelectedIndex is " + str(o.wallpaper));
    } else {
        expectEqual(problems, "the desktop pattern for wallpaper " + str(o.wallpaper),
                    o.appearance[rt::DesktopPattern], editor::kWallpapers[o.wallpaper].pattern);
    }

    // The dialog wears its own colours.
    expectEqual(problems, "the form's ForeColor", o.formFore, o.dialogFore);
    expectEqual(problems, "the form's BackColor", o.formBack, o.dialogBack);

    if (o.element < 0 || o.element >= editor::kElementCount) {
        problems.push_back("lstColorElement.SelectedIndex is " + str(o.element));
        return problems;
    }
    const editor::ElementEntry& e = editor::kElements[o.element];
    const bool dialogBox = e.elementIndex == editor::kDialogBoxElement;
    const int16_t fore = dialogBox ? o.dialogFore : o.appearance[static_cast<size_t>(e.elementIndex)];
    const int16_t back = !e.hasBackColor ? 0
                         : dialogBox     ? o.dialogBack
                                         : o.appearance[static_cast<size_t>(e.elementIndex - 1)];
    const std::string of = std::string(" for \"") + e.text + "\"";
    expectEqual(problems, "ForeSwatch" + of, o.foreSwatch, fore);
    expectEqual(problems, "BackSwatch" + of, o.backSwatch, back);
    expectEqual(problems, "lblSample.ForeColor" + of, o.sampleFore, fore);
    expectEqual(problems, "lblSample.BackColor" + of, o.sampleBack, e.hasBackColor ? back : o.formBack);
    expectEqual(problems, "fraBC.Visible" + of, o.backFrameVisible, e.hasBackColor);

    if (o.foreSwatch >= 0 && o.foreSwatch < editor::kSwatchCount) checkArray(problems, "picFColor", o.foreSwatches, o.foreSwatch);
    if (o.backSwatch >= 0 && o.backSwatch < editor::kSwatchCount) checkArray(problems, "picBColor", o.backSwatches, o.backSwatch);

    // The star follows the focus in and out of each array.
    const bool inFore = o.focused.rfind("picFColor(", 0) == 0, inBack = o.focused.rfind("picBColor(", 0) == 0;
    if (o.foreFrameCaption != (inFore ? "* &ForeColor" : "&ForeColor"))
        problems.push_back("fraFC reads \"" + o.foreFrameCaption + "\" with the focus on " + o.focused);
    if (o.backFrameCaption != (inBack ? "* &BackColor" : "&BackColor"))
        problems.push_back("fraBC reads \"" + o.backFrameCaption + "\" with the focus on " + o.focused);
    if (!o.focusedShown) problems.push_back("the focus is on " + o.focused + ", which is not shown");
    return problems;
}

std::vector<std::string> checkScreen(const Observation& o, const rt::HeadlessSession& s) {
    std::vector<std::string> problems;
    if (!o.formFound || !o.formVisible || o.minimized || o.popup || o.modal || o.formsHidden) return problems;
    auto check = [&](const char* name, const SwatchStates& swatches, int16_t marked) {
        for (int k = 0; k < editor::kSwatchCount; ++k) {
            const SwatchState& st = swatches[static_cast<size_t>(k)];
            if (!st.shown) continue;
            const rt::Attr attr = rt::makeAttr(rt::Colour::checked(st.foreColor), rt::Colour::checked(st.backColor));
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c) {
                    const int row = st.rect.top + r, col = st.rect.left + c;
                    if (row < 0 || row >= s.rows() || col < 0 || col >= rt::kScreenColumns) continue;
                    const rt::Cell want{k == marked ? kMark[r][c] : uint8_t{' '}, attr};
                    if (s.cell(row, col) != want) {
                        problems.push_back(std::string(name) + "(" + str(k) + ") on screen at " + str(row) + "," +
                                           str(col) + " is not what its image holds");
                        return;
                    }
                }
        }
    };
    check("picFColor", o.foreSwatches, o.foreSwatch);
    check("picBColor", o.backSwatches, o.backSwatch);

    const rt::Rect r = o.formRect;
    auto colour = [&](rt::AppearanceEntry e) { return rt::Colour::checked(o.appearance[e]); };
    const rt::Attr title = rt::makeAttr(colour(rt::TitleBarFore), colour(rt::TitleBarBack));
    if (s.cell(r.top, r.left).attr != title) problems.push_back("the title bar is not in the Title Bar colours");

    // A corner of the screen that neither the window nor its shadow covers.
    const int pattern = o.appearance[rt::DesktopPattern];
    if (pattern == 0) return problems;  // a picture
    const rt::Rect covered{r.top, r.left, r.height + 1, r.width + 2};
    for (const auto& [row, col] : {std::pair{0, 0}, {0, 79}, {s.rows() - 1, 0}, {s.rows() - 1, 79}}) {
        if (covered.contains(row, col)) continue;
        const rt::Cell want{static_cast<uint8_t>(pattern),
                            rt::makeAttr(colour(rt::DesktopFore), colour(rt::DesktopBack))};
        if (s.cell(row, col) != want) problems.push_back("the desktop does not show the pattern in its colours");
        break;
    }
    return problems;
}

std::optional<SavedSettings> parseSettingsFile(const std::string& bytes) {
    SavedSettings values;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) return std::nullopt;
        const std::string line = bytes.substr(pos, end - pos);
        // A sign or a space, the digits, one space.
        if (line.size() < 3 || (line[0] != ' ' && line[0] != '-') || line.back() != ' ') return std::nullopt;
        const std::string digits = line.substr(1, line.size() - 2);
        for (char c : digits)
            if (c < '0' || c > '9') return std::nullopt;
        if (digits.size() > 5 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
        const long v = std::stol(digits) * (line[0] == '-' ? -1 : 1);
        if (v < -32768 || v > 32767) return std::nullopt;
        values.push_back(static_cast<int16_t>(v));
        pos = end + 2;
    }
    if (values.size() != 21) return std::nullopt;
    return values;
}

SavedSettings liveSettings(const Observation& o) {
    SavedSettings v(o.appearance.begin(), o.appearance.end());
    v.push_back(o.wallpaper);
    v.push_back(o.dialogFore);
    v.push_back(o.dialogBack);
    return v;
}

const std::string* settingsFileIn(const DirectoryContents& files) {
    for (const auto& [name, bytes] : files)
        if (isSettingsName(name)) return &bytes;
    return nullptr;
}

std::vector<std::string> checkDirectoryChange(const DirectoryContents& after, const rt::HeadlessSession& s,
                                              const Observation& before) {
    std::vector<std::string> problems;
    if (!s.finished()) problems.push_back("the directory changed while the program still runs");
    else if (s.exitCode() != 0) problems.push_back("the directory changed and the program ended with " + str(s.exitCode()));
    if (after.size() != 1 || !settingsFileIn(after)) {
        std::string names;
        for (const auto& [name, bytes] : after) names += " \"" + name + "\"";
        problems.push_back("after a save the directory holds" + (names.empty() ? std::string(" nothing") : names));
        return problems;
    }
    const std::string& bytes = *settingsFileIn(after);
    const auto saved = parseSettingsFile(bytes);
    if (!saved) {
        problems.push_back("the saved file is not 21 well-formed lines:\n" + bytes);
        return problems;
    }
    if (*saved != liveSettings(before)) problems.push_back("the saved file does not hold the state before the save");
    return problems;
}

}  // namespace monkey
