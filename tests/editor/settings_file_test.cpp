#include "editor/settings_file.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rt/appearance.h"
#include "rt/error.h"
#include "support/as_other_user.h"
#include "support/error_of.h"
#include "support/faulty_file_system.h"
#include "support/scratch_dir.h"
#include "support/table_test.h"

namespace {

using editor::SettingsReader;
using editor::SettingsWriter;
using testing_support::errorOf;
using testing_support::FaultyFileSystem;
using testing_support::ScratchDir;
using testing_support::TestCase;
using testing_support::expectEachCase;
using testing_support::forEachCase;

// The start values followed by wallpaper 0 and the dialog colours 0 and 7.
const std::string kStartFile =
    " 15 \r\n 7 \r\n 0 \r\n-1 \r\n 0 \r\n 0 \r\n 7 \r\n 176 \r\n 8 \r\n 7 \r\n 0 \r\n"
    " 0 \r\n 7 \r\n 7 \r\n 0 \r\n-1 \r\n 0 \r\n 15 \r\n 0 \r\n 0 \r\n 7 \r\n";

struct Loaded {
    std::vector<int> values;  // the 18 entries read back, then the 3 plain values
    int error = 0;
};

// Loading as the dialog does it: each appearance value goes into the table
// before the next field is read.
Loaded load(rt::FileTable& files, const std::string& directory, rt::AppearanceTable& table) {
    Loaded out;
    SettingsReader reader(files, directory);
    try {
        reader.open();
        for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) table.write(i, reader.next());
        for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) out.values.push_back(table.read(i));
        for (int i = 0; i < 3; ++i) out.values.push_back(reader.next());
    } catch (const rt::RuntimeError& e) {
        out.error = e.number();
    }
    reader.close();
    return out;
}

struct Saved {
    std::string failedAt;  // "open", "write", "commit", or empty when saved
    int error = 0;
};

// Saving as the dialog does it: whatever fails, the writer is abandoned.
Saved save(SettingsWriter& writer, const std::vector<int16_t>& values) {
    std::string step = "open";
    try {
        writer.open();
        step = "write";
        for (int16_t v : values) writer.write(v);
        step = "commit";
        writer.commit();
        return {};
    } catch (const rt::RuntimeError& e) {
        writer.abandon();
        return {step, e.number()};
    }
}

std::vector<int16_t> startValues() {
    rt::AppearanceTable table;
    std::vector<int16_t> values;
    for (int16_t i = 0; i < rt::AppearanceTable::kEntries; ++i) values.push_back(table.read(i));
    for (int16_t v : {0, 0, 7}) values.push_back(v);
    return values;
}

class SettingsFileTest : public ::testing::Test {
protected:
    Loaded loadFile(const std::string& bytes) {
        dir.write("Huebench.INI", bytes);
        rt::AppearanceTable table;
        return load(files, dir.path(), table);
    }

    ScratchDir dir;
    rt::FileTable files;
};

TEST(SettingsFileName, PreferenceAmongSpellings) {
    // The names in a directory, and the one taken.
    const TestCase<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"huebench.in", "HUEBENCH.INI.bak", "xHUEBENCH.INI"}, ""},
        {{"hUeBeNcH.iNi"}, "hUeBeNcH.iNi"},
        {{"huebench.ini", "HUEBENCH.INI", "Huebench.INI"}, "Huebench.INI"},
        {{"huebench.ini", "HUEBENCH.INI"}, "HUEBENCH.INI"},
        {{"hUEBENCH.INI", "huebench.ini"}, "huebench.ini"},
        {{"huebench.inI", "HUEBENCH.INi", "HueBench.ini"}, "HUEBENCH.INi"},
    };
    expectEachCase(cases, editor::pickSettingsName);
}

// A directory that cannot be listed is asked for each spelling; the file
// found must be the one the listing would have picked.
TEST(SettingsFileName, ADirectoryThatCannotBeListedFindsTheSameFile) {
    const std::vector<std::string> cases[] = {
        {},
        {"hUEBENCH.ini"},
        {"huebench.ini", "HUEBENCH.INI"},
        {"HUEBENCH.INi", "huebench.inI", "hUeBeNcH.iNi"},
        {"huebench.inI", "Huebench.INI"},
        {"HUEBENCH.INI.bak", "huebench.in"},
    };
    for (const auto& names : cases) {
        ScratchDir dir;
        std::string shown;
        for (const auto& n : names) {
            dir.write(n, "");
            shown += n + " ";
        }
        const std::string picked = editor::pickSettingsName(names);
        const std::string listed = editor::settingsFilePath(dir.path());
        EXPECT_EQ(listed, dir / (picked.empty() ? "Huebench.INI" : picked)) << shown;
        FaultyFileSystem fs;
        fs.listError = EIO;
        EXPECT_EQ(editor::settingsFilePath(dir.path(), fs), listed) << shown;
    }
}

// An ordinary user in a directory it may search but neither list nor
// write: the one settings file there is found, loaded and saved.
TEST(SettingsFileName, AHiddenReadOnlyDirectoryKeepsItsOneFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ScratchDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string folder = dir / "folder";
    ::mkdir(folder.c_str(), 0711);
    ::chmod(folder.c_str(), 0711);
    dir.write("folder/hUEBENCH.ini", kStartFile);
    ASSERT_EQ(::chown((dir / "folder/hUEBENCH.ini").c_str(), testing_support::kNobody, testing_support::kNobody), 0);

    auto values = startValues();
    values[0] = 14;
    const int result = testing_support::asUser(testing_support::kNobody, [&] {
        rt::FileTable files;
        rt::AppearanceTable table;
        if (load(files, folder, table).error != 0) return 1;
        SettingsWriter writer(files, folder);
        return save(writer, values).error;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dir.read("folder/hUEBENCH.ini")->substr(0, 6), " 14 \r\n");
    ::chmod(folder.c_str(), 0755);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"hUEBENCH.ini"});
}

TEST_F(SettingsFileTest, ReaderAndWriterMeetOnTheSpellingThatExists) {
    EXPECT_EQ(editor::settingsFilePath(dir.path()), dir / "Huebench.INI");

    dir.write("hUEBENCH.ini", kStartFile);
    rt::AppearanceTable table;
    EXPECT_EQ(load(files, dir.path(), table).error, 0);
    SettingsWriter writer(files, dir.path());
    auto values = startValues();
    values[0] = 14;
    EXPECT_EQ(save(writer, values).error, 0);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"hUEBENCH.ini"});
    EXPECT_EQ(dir.read("hUEBENCH.ini")->substr(0, 6), " 14 \r\n");
}

TEST_F(SettingsFileTest, StartValuesAreTheExact109Bytes) {
    ASSERT_EQ(kStartFile.size(), 109u);
    SettingsWriter writer(files, dir.path());
    EXPECT_EQ(save(writer, startValues()).error, 0);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Huebench.INI"});
    EXPECT_EQ(dir.read("Huebench.INI"), kStartFile);
}

TEST_F(SettingsFileTest, WhatIsWrittenReadsBackTheSame) {
    const std::vector<int16_t> saved = {15, 1, 2, -1, 3, 4, 5, 255, 6, 7, 8, 9, 10, 11, 12, -1, 13, 14, 7, 15, 0};
    SettingsWriter writer(files, dir.path());
    ASSERT_EQ(save(writer, saved).error, 0);
    rt::AppearanceTable table;
    const Loaded loaded = load(files, dir.path(), table);
    EXPECT_EQ(loaded.error, 0);
    EXPECT_EQ(loaded.values, std::vector<int>(saved.begin(), saved.end()));
}

TEST_F(SettingsFileTest, FileForms) {
    const auto startShort = startValues();
    const std::vector<int> start(startShort.begin(), startShort.end());
    std::string commas, spaces;
    for (int v : start) {
        commas += (commas.empty() ? "" : ",") + std::to_string(v);
        spaces += (spaces.empty() ? "" : " ") + std::to_string(v);
    }
    auto with = [&](int line, int value) {
        auto v = start;
        v[static_cast<size_t>(line)] = value;
        return v;
    };
    std::string blankLine19 = kStartFile;
    blankLine19.replace(blankLine19.find(" 0 \r\n 0 \r\n 7 \r\n", 90), 5, "\r\n");
    std::string twentyLines = kStartFile.substr(0, kStartFile.size() - 5);

    struct Expected {
        std::vector<int> values;
        int error = 0;
    };
    const TestCase<std::string, Expected> cases[] = {
        {"as written", kStartFile, {start}},
        {"commas on one line", commas, {start}},
        {"single spaces on one line", spaces, {start}},
        {"blank line counts as 0", blankLine19, {start}},
        {"22nd line ignored", kStartFile + " 99999 \r\nrubbish", {start}},
        {"20 lines", twentyLines, {{}, rt::errInputPastEndOfFile}},
        {"empty file", "", {{}, rt::errInputPastEndOfFile}},
        {"rounded and cut", "7.5,2,0,1,6.5,12abc,abc,&HFF," + commas.substr(commas.find(",8,") + 1),
         {{8, 2, 0, -1, 6, 12, 0, 255, 8, 7, 0, 0, 7, 7, 0, -1, 0, 15, 0, 0, 7}}},
        {"hex and exponent", "&HE,7E0," + commas.substr(5), {with(0, 14)}},
        {"overflow", "32768," + commas.substr(3), {{}, rt::errOverflow}},
        {"rejected value", "16," + commas.substr(3), {{}, rt::errInvalidPropertyValue}},
    };
    forEachCase(cases, [this](const TestCase<std::string, Expected>& c) {
        const Loaded loaded = loadFile(c.input);
        EXPECT_EQ(loaded.error, c.expected.error);
        if (c.expected.error == 0) {
            EXPECT_EQ(loaded.values, c.expected.values);
        }
    });
}

TEST_F(SettingsFileTest, EachValueIsAppliedBeforeTheNextIsRead) {
    // Two fields only: the second is refused by the table before a third
    // read could run past the end.
    dir.write("Huebench.INI", " 5 \r\n 99 \r\n");
    rt::AppearanceTable table;
    EXPECT_EQ(load(files, dir.path(), table).error, rt::errInvalidPropertyValue);
    EXPECT_EQ(table.read(0), 5);
    EXPECT_EQ(table.read(1), 7);
}

TEST_F(SettingsFileTest, ReaderFailuresAreRunTimeErrors) {
    rt::AppearanceTable table;
    EXPECT_EQ(load(files, dir.path(), table).error, rt::errFileNotFound);
    {
        // What a start in a directory without the file asks: no error.
        SettingsReader reader(files, dir.path());
        EXPECT_FALSE(reader.openIfPresent());
        EXPECT_EQ(errorOf([&] { reader.next(); }), rt::errBadFileNameOrNumber);
    }
    ::mkdir((dir / "HUEBENCH.INI").c_str(), 0755);
    EXPECT_EQ(load(files, dir.path(), table).error, rt::errPathFileAccess);
    EXPECT_EQ(errorOf([&] { SettingsReader(files, dir.path()).openIfPresent(); }), rt::errPathFileAccess);
    EXPECT_EQ(files.freeFile(), 1) << "nothing left open";
}

class SaveFailureTest : public SettingsFileTest {
protected:
    void SetUp() override { dir.write("Huebench.INI", kStartFile); }
    void expectOldFileAlone() {
        EXPECT_EQ(dir.read("Huebench.INI"), kStartFile);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"Huebench.INI"}) << "no temporary file left";
        EXPECT_EQ(files.freeFile(), 1) << "nothing left open";
    }
};

TEST_F(SaveFailureTest, AReadOnlyFileRefusesAtOpen) {
    ::chmod((dir / "Huebench.INI").c_str(), 0444);
    SettingsWriter writer(files, dir.path());
    const Saved saved = save(writer, startValues());
    EXPECT_EQ(saved.failedAt, "open");
    EXPECT_EQ(saved.error, rt::errPermissionDenied);
    expectOldFileAlone();
}

TEST_F(SaveFailureTest, ADirectoryInThePlaceOfTheFileRefusesAtOpen) {
    ::unlink((dir / "Huebench.INI").c_str());
    ::mkdir((dir / "Huebench.INI").c_str(), 0755);
    SettingsWriter writer(files, dir.path());
    const Saved saved = save(writer, startValues());
    EXPECT_EQ(saved.failedAt, "open");
    EXPECT_EQ(saved.error, rt::errPathFileAccess);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Huebench.INI"});
}

TEST_F(SaveFailureTest, AFailureHalfWayShowsAtCommitAndKeepsTheOldFile) {
    FaultyFileSystem fs;
    fs.writeBudget = 40;
    rt::FileTable faulty(fs);
    SettingsWriter writer(faulty, dir.path());
    auto values = startValues();
    values[5] = 1;
    const Saved saved = save(writer, values);
    EXPECT_EQ(saved.failedAt, "commit");
    EXPECT_EQ(saved.error, rt::errDiskFull);
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(faulty.freeFile(), 1);
    expectOldFileAlone();
}

// A real full disk: a tiny tmpfs, where mounting one is allowed.
class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        mountPoint = dir / "disk";
        ::mkdir(mountPoint.c_str(), 0755);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=8k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override {
        if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
    }

    ScratchDir dir;
    std::string mountPoint;
    bool mounted = false;
};

TEST_F(FullDiskTest, TheSaveFailsAtCommitAndTheOldFileSurvives) {
    { std::ofstream(mountPoint + "/Huebench.INI", std::ios::binary) << kStartFile; }
    {
        // Fill what is left of the disk.
        std::ofstream filler(mountPoint + "/filler", std::ios::binary);
        const std::string block(512, 'x');
        for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
    }
    rt::FileTable files;
    SettingsWriter writer(files, mountPoint);
    const Saved saved = save(writer, startValues());
    EXPECT_EQ(saved.failedAt, "commit");
    EXPECT_EQ(saved.error, rt::errDiskFull);

    std::ifstream in(mountPoint + "/Huebench.INI", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kStartFile);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(mountPoint)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Huebench.INI", "filler"}));
}

}  // namespace
