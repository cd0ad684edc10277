// OK, Cancel, Default and closing the window: what is saved, what is put
// back, and when the program asks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "program_driver.h"
#include "support/faulty_file_system.h"

namespace {

using namespace editor_tests;
using testing_support::startHuebench;
using testing_support::TempCwd;

constexpr char kQuestion[] = "Save current settings in HUEBENCH.INI file?";
constexpr char kSaveError[] = "Error writing to HUEBENCH.INI file. Cannot save current settings.";
constexpr int kDesktop = 3;

// A previous save: blue desktop, "Dots", the dialog white on blue, no 3-D, no shadow.
const std::vector<int16_t> kSaved = {14, 4, 15, 0, 1, 1, 14, 254, 7, 3, 15, 4, 14, 1, 15, 0, 2, 14};
const std::string kSavedFile = settingsText(settings(kSaved, 4, 15, 1));

// The desktop background two colours on, by the arrow keys.
void editDesktop(rt::HeadlessSession& s) {
    selectElement(s, kDesktop);
    s.alt('B');
    s.key(rt::keyRight);
    s.key(rt::keyRight);
}

void closeWindow(rt::HeadlessSession& s) { s.key(rt::keyF4, rt::shiftAlt); }

TEST(Ok, WithoutEditsWritesTheWholeFileAndEndsWithoutAQuestion) {
    TempCwd cwd;
    auto s = startHuebench();
    s->key(rt::keyEnter);
    ASSERT_TRUE(s->finished());
    EXPECT_EQ(s->exitCode(), 0);
    const std::string bytes = readFile("Huebench.INI");
    EXPECT_EQ(bytes, settingsText(settings(kStartAppearance, 0, 0, 7)));
    EXPECT_EQ(bytes.size(), 109u);
}

TEST(Ok, SavedColoursAreThereOnTheNextStart) {
    TempCwd cwd;
    {
        auto s = startHuebench();
        editDesktop(*s);
        EXPECT_EQ(s->cell(kDesktopRow, kDesktopCol).attr.byte(), 0x27);
        s->key(rt::keyEnter);
        ASSERT_TRUE(s->finished());
        EXPECT_EQ(s->exitCode(), 0);
    }
    auto s = startHuebench();
    EXPECT_EQ(s->cell(kDesktopRow, kDesktopCol), (rt::Cell{176, rt::Attr::ofByte(0x27)}));
    EXPECT_EQ(settingsChanged(*s), 0);
}

TEST(Cancel, PutsBackTheCommittedStateAndNeverWrites) {
    TempCwd cwd;
    writeFile("Huebench.INI", kSavedFile);
    auto s = startHuebench();
    editDesktop(*s);
    selectWallpaper(*s, 6);
    s->alt('T');
    auto farewell = watchUnload(*s);
    clickControl(*s, "cmdCancel");
    ASSERT_TRUE(s->finished()) << "no question";
    EXPECT_EQ(s->exitCode(), 0);
    ASSERT_TRUE(farewell->seen);
    EXPECT_EQ(farewell->appearance, kSaved);
    EXPECT_EQ(farewell->wallpaper, 4);
    EXPECT_EQ(readFile("Huebench.INI"), kSavedFile);
}

TEST(Cancel, WithoutAFileRestoresTheStartUpAppearanceAndCreatesNone) {
    TempCwd cwd;
    auto s = startHuebench();
    editDesktop(*s);
    auto farewell = watchUnload(*s);
    clickControl(*s, "cmdCancel");
    ASSERT_TRUE(s->finished());
    EXPECT_EQ(farewell->appearance, kStartAppearance);
    EXPECT_FALSE(std::ifstream("Huebench.INI").good());
}

TEST(Default, PutsBackTheStartUpAppearanceNotTheFilesAndCountsAsAnEdit) {
    TempCwd cwd;
    writeFile("Huebench.INI", kSavedFile);
    auto s = startHuebench();
    selectElement(*s, kDesktop);
    s->alt('D');
    EXPECT_EQ(appearanceOf(*s), kStartAppearance);
    EXPECT_EQ(s->cell(kDesktopRow, kDesktopCol), (rt::Cell{176, rt::Attr::ofByte(0x07)}));
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) {
        EXPECT_EQ(m.SettingsChanged, -1);
        EXPECT_EQ(m.DialogForeColor, 0);
        EXPECT_EQ(m.DialogBackColor, 7);
        EXPECT_EQ(m.frmHuebench.backColor(), 7);
        EXPECT_EQ(m.cmdOK.backColor(), 7);
        EXPECT_EQ(m.chkThreeD.value(), 1);
        EXPECT_EQ(m.chkShadow.value(), 1);
        EXPECT_EQ(m.cboWallpaper.selectedIndex(), 0);
        EXPECT_EQ(m.lstColorElement.selectedIndex(), kDesktop) << "the dialog stays as it was";
        EXPECT_EQ(m.lblSample.foreColor(), 7);
        EXPECT_EQ(m.lblSample.backColor(), 0);
        EXPECT_EQ(m.ForeSwatch, 7);
        EXPECT_EQ(m.BackSwatch, 0);
    });
    EXPECT_TRUE(swatchMarked(*s, testing_support::controlRect(*s, "picFColor", 7)));
    EXPECT_TRUE(swatchMarked(*s, testing_support::controlRect(*s, "picBColor", 0)));
    EXPECT_EQ(readFile("Huebench.INI"), kSavedFile) << "nothing is written until OK";

    closeWindow(*s);
    EXPECT_TRUE(showsMessage(*s, kQuestion));
}

TEST(Close, WithoutEditsEndsWithoutAQuestionOrAFile) {
    TempCwd cwd;
    auto s = startHuebench();
    selectElement(*s, kDesktop);  // choosing is not an edit
    closeWindow(*s);
    ASSERT_TRUE(s->finished());
    EXPECT_EQ(s->exitCode(), 0);
    EXPECT_FALSE(std::ifstream("Huebench.INI").good());
}

enum class Answer { Yes, No, Cancel };

void answer(rt::HeadlessSession& s, Answer a) {
    if (a == Answer::Yes) s.type('y');
    else if (a == Answer::No) s.type('n');
    else s.key(rt::keyEscape);
}

const char* name(Answer a) { return a == Answer::Yes ? "Yes" : a == Answer::No ? "No" : "Cancel"; }

class CloseWithEdits : public ::testing::TestWithParam<Answer> {};

TEST_P(CloseWithEdits, AsksAndDoesWhatTheAnswerSays) {
    const Answer a = GetParam();
    TempCwd cwd;
    writeFile("Huebench.INI", kSavedFile);
    auto s = startHuebench();
    editDesktop(*s);
    const std::vector<int16_t> edited = appearanceOf(*s);
    auto farewell = watchUnload(*s);
    closeWindow(*s);
    ASSERT_TRUE(showsMessage(*s, kQuestion));
    EXPECT_NE(rowShowing(*s, "Yes"), -1);
    answer(*s, a);

    switch (a) {
    case Answer::Yes:
        ASSERT_TRUE(s->finished());
        EXPECT_EQ(readFile("Huebench.INI"), settingsText(settings(edited, 4, 15, 1)));
        break;
    case Answer::No:
        ASSERT_TRUE(s->finished());
        EXPECT_EQ(farewell->appearance, kSaved);
        EXPECT_EQ(readFile("Huebench.INI"), kSavedFile);
        break;
    case Answer::Cancel:
        ASSERT_FALSE(s->finished());
        EXPECT_FALSE(shows(*s, kQuestion));
        EXPECT_EQ(appearanceOf(*s), edited) << "the edits stay in force";
        EXPECT_EQ(settingsChanged(*s), -1);
        EXPECT_EQ(readFile("Huebench.INI"), kSavedFile);
        closeWindow(*s);
        EXPECT_TRUE(showsMessage(*s, kQuestion)) << "asked again";
        break;
    }
    if (s->finished()) {
        EXPECT_EQ(s->exitCode(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseWithEdits, ::testing::Values(Answer::Yes, Answer::No, Answer::Cancel),
                         [](const ::testing::TestParamInfo<Answer>& p) { return std::string(name(p.param)); });

// A read-only settings file cannot be replaced: the save fails at once.
class OkCannotSave : public ::testing::TestWithParam<Answer> {};

TEST_P(OkCannotSave, ShowsTheErrorThenAsks) {
    const Answer a = GetParam();
    TempCwd cwd;
    writeFile("Huebench.INI", kSavedFile);
    ASSERT_EQ(::chmod("Huebench.INI", 0444), 0);
    auto s = startHuebench();
    editDesktop(*s);
    auto farewell = watchUnload(*s);
    s->key(rt::keyEnter);
    ASSERT_TRUE(showsMessage(*s, kSaveError));
    s->key(rt::keyEnter);
    ASSERT_TRUE(showsMessage(*s, kQuestion)) << "the edits are not saved";
    answer(*s, a);

    switch (a) {
    case Answer::Yes:
        ASSERT_TRUE(showsMessage(*s, kSaveError)) << "tried once more";
        s->key(rt::keyEnter);
        ASSERT_TRUE(s->finished()) << "closes whatever the outcome";
        break;
    case Answer::No:
        ASSERT_TRUE(s->finished());
        EXPECT_EQ(farewell->appearance, kSaved);
        break;
    case Answer::Cancel:
        ASSERT_FALSE(s->finished());
        EXPECT_FALSE(shows(*s, kQuestion));
        EXPECT_EQ(settingsChanged(*s), -1);
        EXPECT_EQ(appearanceOf(*s)[rt::DesktopBack], 3) << "the edits stay in force";
        break;
    }
    if (s->finished()) {
        EXPECT_EQ(s->exitCode(), 0);
    }
    EXPECT_EQ(readFile("Huebench.INI"), kSavedFile);
}

INSTANTIATE_TEST_SUITE_P(Answers, OkCannotSave, ::testing::Values(Answer::Yes, Answer::No, Answer::Cancel),
                         [](const ::testing::TestParamInfo<Answer>& p) { return std::string(name(p.param)); });

// The save fails only as the file is put in place (its last step): that is
// a failed save too, so the edits still count as unsaved.
TEST(Ok, FailureAtTheLastStepLeavesTheEditsUnsaved) {
    TempCwd cwd;
    writeFile("Huebench.INI", kSavedFile);
    testing_support::FaultyFileSystem disk;
    disk.renameError = EIO;
    rt::FileTable failing(disk);
    auto s = startHuebench();
    editDesktop(*s);
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) { m.files = &failing; });
    s->key(rt::keyEnter);
    ASSERT_TRUE(showsMessage(*s, kSaveError));
    s->key(rt::keyEnter);
    ASSERT_TRUE(showsMessage(*s, kQuestion));
    s->key(rt::keyEscape);
    ASSERT_FALSE(s->finished());
    EXPECT_EQ(settingsChanged(*s), -1);
    EXPECT_EQ(readFile("Huebench.INI"), kSavedFile);
    inspect(*s, [&](editor::Huebench& m, rt::Runtime&) { m.files = &rt::files(); });
}

}  // namespace
