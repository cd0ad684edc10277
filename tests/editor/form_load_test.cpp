// Starting the program: the start-up appearance, the settings file applied
// or abandoned as a whole, the committed state and the centred window.
#include <gtest/gtest.h>

#include <algorithm>

#include "program_driver.h"
#include "rt/program.h"
#include "shell/huebench_form.h"
#include "support/null_device.h"

namespace {

using namespace editor_tests;
using testing_support::startHuebench;
using testing_support::TempCwd;

// Distinct from the start-up appearance in every colour the screen shows.
const std::vector<int16_t> kSaved = {14, 4, 15, 0, 1, 1, 14, 254, 7, 3, 15, 4, 14, 1, 15, 0, 2, 14};

TEST(FormLoad, WithoutSettingsFileCommitsTheStartUpAppearance) {
    TempCwd cwd;
    auto s = startHuebench();
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) {
        EXPECT_TRUE(std::equal(m.SchemeSnapshot[0], m.SchemeSnapshot[0] + 18, kStartAppearance.begin()));
        EXPECT_TRUE(std::equal(m.SchemeSnapshot[1], m.SchemeSnapshot[1] + 18, kStartAppearance.begin()));
        EXPECT_EQ(m.SchemeSnapshot[1][18], 0);
        EXPECT_EQ(m.SettingsChanged, 0);
        EXPECT_EQ(m.Restoring, 0);
        EXPECT_EQ(m.DialogForeColor, 0);
        EXPECT_EQ(m.DialogBackColor, 7);
        const int16_t expected[19] = {0, 2, 4, 6, 8, 10, 12, 14, 17, 18};
        EXPECT_TRUE(std::equal(m.ElementIndex, m.ElementIndex + 19, expected));
        EXPECT_EQ(m.lstColorElement.selectedIndex(), 0);
        EXPECT_EQ(m.chkThreeD.value(), 1);
        EXPECT_EQ(m.chkShadow.value(), 1);
    });
    EXPECT_EQ(s->cell(kDesktopRow, kDesktopCol), (rt::Cell{176, rt::Attr::ofByte(0x07)}));
    EXPECT_FALSE(std::ifstream("Huebench.INI").good()) << "loading writes nothing";
}

struct CentreCase {
    int rows;
    int top;
};

class FormLoadCentres : public ::testing::TestWithParam<CentreCase> {};

TEST_P(FormLoadCentres, OnTheScreenHeight) {
    TempCwd cwd;
    auto s = startHuebench(GetParam().rows);
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) {
        EXPECT_EQ(m.frmHuebench.top(), GetParam().top);
        EXPECT_EQ(m.frmHuebench.left(), 10);
    });
    EXPECT_NE(s->rowText(GetParam().top).find("Huebench"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Heights, FormLoadCentres,
                         ::testing::Values(CentreCase{25, 4}, CentreCase{43, 13}, CentreCase{50, 16}));

TEST(FormLoad, SettingsFileOfAPreviousSaveIsShown) {
    TempCwd cwd;
    writeFile("Huebench.INI", settingsText(settings(kSaved, 4, 15, 1)));
    auto s = startHuebench();
    EXPECT_EQ(appearanceOf(*s), kSaved);
    EXPECT_EQ(s->cell(kDesktopRow, kDesktopCol), (rt::Cell{254, rt::Attr::ofByte(0x1E)}));
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) {
        EXPECT_TRUE(std::equal(m.SchemeSnapshot[0], m.SchemeSnapshot[0] + 18, kStartAppearance.begin()));
        EXPECT_TRUE(std::equal(m.SchemeSnapshot[1], m.SchemeSnapshot[1] + 18, kSaved.begin()));
        EXPECT_EQ(m.SchemeSnapshot[1][18], 4);
        EXPECT_EQ(m.cboWallpaper.selectedIndex(), 4);
        EXPECT_EQ(m.SettingsChanged, 0);
        EXPECT_EQ(m.chkThreeD.value(), 0);
        EXPECT_EQ(m.chkShadow.value(), 0);
        // The dialog wears its own colours; the sample those of "AccessKey".
        EXPECT_EQ(m.frmHuebench.foreColor(), 15);
        EXPECT_EQ(m.frmHuebench.backColor(), 1);
        EXPECT_EQ(m.cmdOK.backColor(), 1);
        EXPECT_EQ(m.lblSample.foreColor(), 14);
        EXPECT_EQ(m.lblSample.backColor(), 1);
    });
    const rt::Rect list = testing_support::controlRect(*s, "lstColorElement");
    EXPECT_EQ(s->cell(list.top + 2, list.left + 1).attr.byte(), 0x1F) << "an unselected entry";
}

TEST(FormLoad, ReadsTheFileWhateverCaseItsNameIsSpelled) {
    TempCwd cwd;
    writeFile("huebench.ini", settingsText(settings(kSaved, 4, 15, 1)));
    auto s = startHuebench();
    EXPECT_EQ(appearanceOf(*s), kSaved);
}

struct BadFile {
    const char* what;
    std::string bytes;
};

std::string savedWith(int line, const std::string& text) {
    std::vector<int16_t> v = settings(kSaved, 4, 15, 1);
    std::string out;
    for (int i = 0; i < static_cast<int>(v.size()); ++i)
        out += i == line ? text : settingsText({v[static_cast<size_t>(i)]});
    return out;
}

class FormLoadFallsBack : public ::testing::TestWithParam<BadFile> {};

// The values read before the bad one are undone: no mixture stays.
TEST_P(FormLoadFallsBack, ToTheStartUpAppearance) {
    TempCwd cwd;
    writeFile("Huebench.INI", GetParam().bytes);
    auto s = startHuebench();
    EXPECT_EQ(appearanceOf(*s), kStartAppearance) << GetParam().what;
    EXPECT_EQ(s->cell(kDesktopRow, kDesktopCol), (rt::Cell{176, rt::Attr::ofByte(0x07)})) << GetParam().what;
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) {
        EXPECT_TRUE(std::equal(m.SchemeSnapshot[1], m.SchemeSnapshot[1] + 18, kStartAppearance.begin()));
        EXPECT_EQ(m.SchemeSnapshot[1][18], 0);
        EXPECT_EQ(m.cboWallpaper.selectedIndex(), 0);
        EXPECT_EQ(m.DialogForeColor, 0);
        EXPECT_EQ(m.DialogBackColor, 7);
        EXPECT_EQ(m.frmHuebench.backColor(), 7);
        EXPECT_EQ(m.SettingsChanged, 0);
        EXPECT_EQ(m.Restoring, 0);
        EXPECT_EQ(m.chkThreeD.value(), 1);
        EXPECT_EQ(m.lstColorElement.count(), 10);
    });
    EXPECT_FALSE(shows(*s, "Error")) << "no message on a bad file";
}

INSTANTIATE_TEST_SUITE_P(
    Files, FormLoadFallsBack,
    ::testing::Values(BadFile{"colour out of range", savedWith(11, " 16 \r\n")},
                      BadFile{"overflow", savedWith(11, " 32768 \r\n")},
                      BadFile{"wallpaper entry 8", savedWith(18, " 8 \r\n")},
                      BadFile{"dialog colour 16", savedWith(20, " 16 \r\n")},
                      BadFile{"20 lines", savedWith(20, "")}));

TEST(FormLoad, PictureWallpaperFromTheFileLeavesTheFocusAlone) {
    TempCwd cwd;
    writeFile("Huebench.INI", settingsText(settings(kStartAppearance, 5, 0, 7)));
    auto s = startHuebench();
    EXPECT_EQ(focusedName(*s), "lstColorElement");
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) {
        EXPECT_EQ(m.SchemeSnapshot[1][18], 5);
        EXPECT_EQ(m.SettingsChanged, 0);
    });
}

// An error after the file was applied: the fall-back runs once and the
// remaining steps again; an error that comes back is the runtime's to report.
TEST(FormLoad, ErrorInTheLaterStepsFallsBackOnceThenIsReported) {
    std::vector<int16_t> threeD = kSaved;
    threeD[rt::ThreeD] = -1;
    for (const bool persistent : {false, true}) {
        TempCwd cwd;
        writeFile("Huebench.INI", settingsText(settings(threeD, 4, 15, 1)));
        testing_support::RuntimeFixture fx;
        fx.runtime.reportsOnScreen = false;
        int raised = 0;
        bool clearing = false;
        const int code = fx.runtime.runProgram([&] {
            auto form = shell::frmHuebench();
            auto& box = form->control<rt::CheckBox>("chkThreeD");
            auto procedure = box.onClick;
            box.onClick = [&, procedure](int16_t& index) {
                procedure(index);
                if (clearing || (raised++ > 0 && !persistent)) return;
                // Cleared again so that the next attempt raises Click once more.
                clearing = true;
                box.setValue(0);
                clearing = false;
                rt::raiseError(rt::errIllegalFunctionCall);
            };
            return form;
        });
        if (persistent) {
            EXPECT_EQ(raised, 2) << "no second fall-back";
            EXPECT_EQ(code, 1);
            EXPECT_EQ(fx.runtime.errorLine(), "Run-time error 5: Illegal function call");
        } else {
            EXPECT_EQ(raised, 2);
            EXPECT_EQ(code, 1) << "the null input ends the run";
            editor::Huebench& m = moduleOf(fx.runtime);
            EXPECT_EQ(fx.runtime.appearance().read(rt::DesktopBack), 0) << "fell back";
            EXPECT_EQ(m.lstColorElement.count(), 10);
            EXPECT_EQ(m.SettingsChanged, 0);
        }
    }
}

}  // namespace
