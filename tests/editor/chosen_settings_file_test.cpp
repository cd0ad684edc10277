// A settings file the user names (--file): read and saved as named, whatever
// directory it is in and whatever HUEBENCH.INI holds, and named in the
// messages where HUEBENCH.INI would be.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "editor/screen_text.h"
#include "program_driver.h"

namespace {

using namespace editor_tests;
using testing_support::startHuebench;
using testing_support::TempCwd;

// A blue desktop (entry 3, background 1) and wallpaper "Dots".
const std::vector<int16_t> kBlue = {15, 7, 0, -1, 0, 0, 7, 254, 8, 7, 0, 0, 7, 7, 0, -1, 1, 15};
const std::string kBlueFile = settingsText(settings(kBlue, 4, 0, 7));
const std::string kDefaultFile = settingsText(settings(kStartAppearance, 0, 0, 7));

void editDesktop(rt::HeadlessSession& s) {
    selectElement(s, 3);
    s.alt('B');
    s.key(rt::keyRight);
}

TEST(ChosenFile, InAnotherDirectoryIsReadAndSavedThereAndHuebenchIniIsLeftAlone) {
    TempCwd cwd;
    std::filesystem::create_directories("schemes/blue");
    writeFile("schemes/blue/scheme.ini", kBlueFile);
    writeFile("Huebench.INI", kDefaultFile);
    auto s = startHuebench(25, "schemes/blue/scheme.ini");
    EXPECT_EQ(appearanceOf(*s), kBlue);
    editDesktop(*s);
    const std::vector<int16_t> edited = appearanceOf(*s);
    s->key(rt::keyEnter);
    ASSERT_TRUE(s->finished());
    EXPECT_EQ(s->exitCode(), 0);
    EXPECT_EQ(readFile("schemes/blue/scheme.ini"), settingsText(settings(edited, 4, 0, 7)));
    EXPECT_EQ(readFile("Huebench.INI"), kDefaultFile);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("schemes/blue"), {}), 1) << "no temporary file left";
}

TEST(ChosenFile, MissingGivesTheStartUpLookAndOkCreatesItUnderThatNameOnly) {
    TempCwd cwd;
    writeFile("DARK.INI", kBlueFile);  // another spelling is another file here
    auto s = startHuebench(25, "dark.ini");
    EXPECT_EQ(appearanceOf(*s), kStartAppearance);
    s->key(rt::keyEnter);
    ASSERT_TRUE(s->finished());
    EXPECT_EQ(readFile("dark.ini"), kDefaultFile);
    EXPECT_EQ(readFile("DARK.INI"), kBlueFile);
    EXPECT_FALSE(std::filesystem::exists("Huebench.INI"));
}

TEST(ChosenFile, TheSaveQuestionAndTheSaveErrorNameIt) {
    TempCwd cwd;
    std::filesystem::create_directory("schemes");
    writeFile("schemes/grün & gold.ini", kBlueFile);
    ASSERT_EQ(::chmod("schemes/grün & gold.ini", 0444), 0);
    auto s = startHuebench(25, "schemes/grün & gold.ini");
    editDesktop(*s);
    s->key(rt::keyF4, rt::shiftCtrl);
    ASSERT_TRUE(showsMessage(*s, "Save current settings in schemes/grün & gold.ini file?"));
    s->type('y');  // a read-only file is refused
    EXPECT_TRUE(showsMessage(*s, "Error writing to schemes/grün & gold.ini file. Cannot save current"));
    EXPECT_FALSE(shows(*s, "HUEBENCH.INI"));
}

TEST(ScreenText, KeepsWhatTheCodePageHasAndShowsTheRestAsQuestionMarks) {
    const std::pair<std::string, std::string> cases[] = {
        {"schemes/dark.ini", "schemes/dark.ini"},
        {"gr\xc3\xbcn.ini", "gr\x81n.ini"},         // ü is in the code page
        {"\xe2\x96\x91", "\xb0"},                    // so is ░
        {"\xe6\x97\xa5.ini", "?.ini"},               // a character it lacks
        {"a\x1b[2Jb\x7f", "a?[2Jb?"},                // control characters
        {"\xff\xc3", "??"},                          // not UTF-8, cut short
        {"\xc0\xaf\xed\xa0\x80", "?????"},           // overlong, a surrogate
        {"\xf0\x9f\x98\x80x", "?x"},                 // four bytes, one character
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(editor::ScreenText(in), out) << in;
}

}  // namespace
