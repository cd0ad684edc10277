// The real program in a real terminal emulator: tmux, driven from outside.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "rt/cp437.h"
#include "rt/palette.h"
#include "tmux_session.h"

namespace {

using testing_support::shellQuote;
using testing_support::TmuxSession;
using testing_support::VtColour;
using testing_support::VtModel;

const std::string kBinary = HUEBENCH_BINARY;

// Runs the program, then reports how it ended and whether the tty modes
// came back as they were; the pane stays open to be read.
std::string programCommand(const std::string& colorterm = "truecolor") {
    return "before=$(stty -g); COLORTERM=" + colorterm + " " + shellQuote(kBinary) +
           "; code=$?; if [ \"$(stty -g)\" = \"$before\" ]; then tty=same; else tty=changed; fi;"
           " printf '\\nEXIT=%s TTY=%s\\n' $code $tty; sleep 600";
}

VtColour rgb(int colour) {
    const rt::Rgb c = rt::kCgaPalette[colour];
    return {VtColour::Rgb, static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b)};
}

// Row and column (in cells) where `needle` first shows, or {-1, -1}.
std::pair<int, int> find(const TmuxSession& s, const std::string& needle) {
    const auto lines = s.lines();
    for (size_t r = 0; r < lines.size(); ++r) {
        const size_t at = lines[r].find(needle);
        if (at == std::string::npos) continue;
        int col = 0;
        for (size_t i = 0; i < at; ++i)
            if ((static_cast<unsigned char>(lines[r][i]) & 0xC0) != 0x80) ++col;
        return {static_cast<int>(r), col};
    }
    return {-1, -1};
}

// The terminal as the program found it: main screen, no mouse reports, cursor shown.
void expectTerminalRestored(const TmuxSession& s) {
    EXPECT_EQ(s.format("#{alternate_on} #{mouse_any_flag} #{mouse_button_flag} #{mouse_sgr_flag} #{cursor_flag}"),
              "0 0 0 0 1");
}

class Tmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    }
    // Starts the program in a session and waits for its window.
    std::unique_ptr<TmuxSession> start(int columns = 80, int rows = 25) {
        auto s = std::make_unique<TmuxSession>(programCommand(), columns, rows);
        EXPECT_TRUE(s->waitForText("Huebench")) << s->text();
        s->waitForStill();
        return s;
    }
};

TEST_F(Tmux, ShowsTheWindowInItsColoursAndAltF4EndsTheProgram) {
    auto s = start();
    const VtModel vt = s->screen();
    EXPECT_TRUE(vt.unknown().empty()) << vt.unknown().front();
    EXPECT_EQ(s->format("#{alternate_on} #{mouse_button_flag} #{mouse_sgr_flag}"), "1 1 1");

    // The desktop: light shade, light grey on black.
    const auto& desktop = vt.cell(0, 0);
    EXPECT_EQ(desktop.ch, U'░');
    EXPECT_EQ(desktop.fore, rgb(7));
    EXPECT_EQ(desktop.back, rgb(0));
    EXPECT_EQ(vt.cell(24, 79).ch, U'░');
    // The title, white on black.
    const auto [row, col] = find(*s, "Huebench");
    ASSERT_GE(row, 0);
    EXPECT_EQ(vt.cell(row, col).fore, rgb(15));
    EXPECT_EQ(vt.cell(row, col).back, rgb(0));
    // The swatches show the adapter's own brown.
    bool brown = false;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) brown = brown || vt.cell(r, c).back == rgb(6);
    EXPECT_TRUE(brown) << "no cell in #AA5500";

    s->sendKeys({"M-F4"});
    ASSERT_TRUE(s->waitForText("EXIT=")) << s->text();
    EXPECT_NE(s->text().find("EXIT=0 TTY=same"), std::string::npos) << s->text();
    expectTerminalRestored(*s);
    EXPECT_FALSE(std::filesystem::exists(s->directory() + "/HUEBENCH.INI"));
}

// The text screen stands centred, the margin in the terminal's own colours.
TEST_F(Tmux, PicksTheLargestTextModeThatFitsAndCentresIt) {
    struct Row {
        int terminalRows;
        int textRows;
    };
    for (const Row r : {Row{25, 25}, Row{30, 25}, Row{45, 43}, Row{50, 50}}) {
        SCOPED_TRACE(r.terminalRows);
        auto s = start(90, r.terminalRows);
        const VtModel vt = s->screen();
        const int top = (r.terminalRows - r.textRows) / 2, left = 5;
        EXPECT_EQ(vt.cell(top, left).ch, U'░');
        EXPECT_EQ(vt.cell(top + r.textRows - 1, left + 79).ch, U'░');
        for (const auto& [row, col] : {std::pair{top, left - 1}, std::pair{top + r.textRows - 1, left + 80},
                                       std::pair{r.terminalRows - 1, 89}})
            EXPECT_EQ(vt.cell(row, col), testing_support::VtCell{}) << row << "," << col;
        if (top > 0) {
            EXPECT_EQ(vt.cell(top - 1, left + 10), testing_support::VtCell{});
        }
    }
}

TEST_F(Tmux, AMouseClickPressesAButtonWhereverTheScreenStands) {
    for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{100, 31}}) {
        SCOPED_TRACE(columns);
        auto s = start(columns, rows);
        const auto [row, col] = find(*s, "Cancel");
        ASSERT_GE(row, 0) << s->text();
        const std::string at = std::to_string(col + 2) + ";" + std::to_string(row + 1);
        // The right button first: it does nothing.
        s->sendLiteral("\x1b[<2;" + at + "M\x1b[<2;" + at + "m");
        s->sendLiteral("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
        ASSERT_TRUE(s->waitForText("EXIT=")) << s->text();
        EXPECT_NE(s->text().find("EXIT=0 TTY=same"), std::string::npos) << s->text();
        expectTerminalRestored(*s);
    }
}

TEST_F(Tmux, KeysReachTheProgramAndCtrlCClosesThroughItsQuestion) {
    auto s = start();
    const std::string before = s->text();
    s->sendKeys({"Tab", "Right"});
    ASSERT_TRUE(s->waitFor([&](const std::string& t) { return t != before; })) << "the keys changed nothing";

    // With an edit made, Ctrl+C asks first; Esc answers Cancel and the program goes on.
    s->sendKeys({"C-c"});
    ASSERT_TRUE(s->waitForText("Save")) << s->text();
    s->sendKeys({"Escape"});
    ASSERT_TRUE(s->waitFor([](const std::string& t) { return t.find("Save") == std::string::npos; })) << s->text();
    EXPECT_EQ(s->text().find("EXIT="), std::string::npos);

    s->sendKeys({"C-c"});
    ASSERT_TRUE(s->waitForText("Save")) << s->text();
    s->sendKeys({"n"});
    ASSERT_TRUE(s->waitForText("EXIT=")) << s->text();
    EXPECT_NE(s->text().find("EXIT=0 TTY=same"), std::string::npos) << s->text();
    EXPECT_FALSE(std::filesystem::exists(s->directory() + "/HUEBENCH.INI"));
}

// 80x24, the size most terminals open at, shows the top 24 rows of the
// screen with the whole dialog; narrower than the dialog and its shadow
// the part around the focus, and smaller than the wallpaper list the notice.
TEST_F(Tmux, ASmallerTerminalShowsAViewAndATooSmallOneANoticeUntilItIsEnlarged) {
    auto s = start(80, 24);
    EXPECT_EQ(s->text().find("Enlarge"), std::string::npos) << s->text();
    EXPECT_EQ(find(*s, "Huebench").first, 4) << s->text();
    EXPECT_NE(s->text().find("Window Shadow"), std::string::npos) << s->text();
    s->resize(60, 20);
    ASSERT_TRUE(s->waitForText("Screen Element")) << "smaller than the dialog: the part around the focus";
    EXPECT_EQ(s->text().find("Enlarge"), std::string::npos) << s->text();
    s->resize(40, 9);
    ASSERT_TRUE(s->waitForText("Enlarge")) << s->text();
    EXPECT_NE(s->text().find("19 columns and 10 rows"), std::string::npos) << s->text();
    s->resize(80, 25);
    ASSERT_TRUE(s->waitFor([](const std::string& t) {
        return t.find("Huebench") != std::string::npos && t.find("Enlarge") == std::string::npos;
    })) << s->text();
    s->waitForStill();
    EXPECT_EQ(s->screen().cell(24, 79).ch, U'░');
}

// Keys typed at the notice would act on a screen nobody sees: a blind
// Ctrl+F4 and "y" would save and quit. Ctrl+C ends the program as an
// interrupt does, and nothing is saved.
TEST_F(Tmux, WhileTheNoticeStandsOnlyCtrlCReachesAndItInterrupts) {
    auto s = start();
    const std::string before = s->text();
    s->sendKeys({"Tab", "Right"});
    ASSERT_TRUE(s->waitFor([&](const std::string& t) { return t != before; })) << "the keys changed nothing";
    s->resize(40, 9);
    ASSERT_TRUE(s->waitForText("Enlarge")) << s->text();
    s->sendKeys({"C-F4", "y", "Enter", "M-F4"});
    s->sendLiteral("\x1b[<0;10;10M\x1b[<0;10;10m");
    // Nothing shows whether the program has read them: give it time to.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s->resize(80, 25);
    ASSERT_TRUE(s->waitFor([](const std::string& t) {
        return t.find("Huebench") != std::string::npos && t.find("Enlarge") == std::string::npos;
    })) << s->text();
    s->waitForStill();
    EXPECT_EQ(s->text().find("Save"), std::string::npos) << s->text();
    EXPECT_EQ(s->text().find("EXIT="), std::string::npos) << s->text();

    s->resize(40, 9);
    ASSERT_TRUE(s->waitForText("Enlarge")) << s->text();
    s->sendKeys({"C-c"});
    ASSERT_TRUE(s->waitForText("EXIT=")) << s->text();
    EXPECT_NE(s->text().find("EXIT=130 TTY=same"), std::string::npos) << s->text();
    expectTerminalRestored(*s);
    EXPECT_TRUE(std::filesystem::is_empty(s->directory())) << "nothing saved";
}

TEST_F(Tmux, SigtermEndsTheProgramWithTheTerminalRestored) {
    auto s = start();
    const int pid = s->childPid();
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    ASSERT_TRUE(s->waitForText("EXIT=")) << s->text();
    EXPECT_NE(s->text().find("EXIT=143 TTY=same"), std::string::npos) << s->text();
    expectTerminalRestored(*s);
}

TEST_F(Tmux, CtrlZSuspendsAndFgResumes) {
    TmuxSession s("PS1='prompt> ' exec bash --norc --noprofile -i", 80, 25);
    ASSERT_TRUE(s.waitForText("prompt>")) << s.text();
    s.sendLiteral("COLORTERM=truecolor " + shellQuote(kBinary));
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText("Huebench")) << s.text();

    s.sendKeys({"C-z"});
    ASSERT_TRUE(s.waitForText("Stopped")) << s.text();
    expectTerminalRestored(s);

    s.sendLiteral("fg");
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitFor([](const std::string& t) { return t.find("Stopped") == std::string::npos; })) << s.text();
    ASSERT_TRUE(s.waitForText("Huebench")) << s.text();
    s.waitForStill();
    EXPECT_EQ(s.screen().cell(24, 79).ch, U'░') << "the whole screen is painted again";
    EXPECT_EQ(s.format("#{alternate_on} #{mouse_sgr_flag}"), "1 1");

    s.sendKeys({"M-F4"});
    ASSERT_TRUE(s.waitFor([](const std::string& t) { return t.find("Huebench") == std::string::npos; })) << s.text();
    expectTerminalRestored(s);
}

// A signal at any point, here with the save question up, ends the program
// with the terminal restored and the saved settings exactly as they were.
TEST_F(Tmux, ASignalLeavesTheTerminalAndTheSavedSettingsIntact) {
    // The start-up values with a blue desktop behind the pattern.
    const int values[21] = {15, 7, 0, -1, 0, 1, 7, 176, 8, 7, 0, 0, 7, 7, 0, -1, 0, 15, 0, 0, 7};
    std::string saved, printfFormat;
    for (int v : values) {
        const std::string line = (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v) + " ";
        saved += line + "\r\n";
        printfFormat += line + "\\r\\n";
    }
    for (const auto& [signal, status] : {std::pair{SIGHUP, 129}, std::pair{SIGTERM, 143}}) {
        TmuxSession s("printf " + shellQuote(printfFormat) + " > Huebench.INI; " + programCommand(), 80, 25);
        ASSERT_TRUE(s.waitForText("Huebench")) << s.text();
        s.waitForStill();
        EXPECT_EQ(s.screen().cell(0, 0).back, rgb(1)) << "the saved settings were loaded";
        s.sendKeys({"M-s", "C-c"});
        ASSERT_TRUE(s.waitForText("Save")) << s.text();
        const int pid = s.childPid();
        ASSERT_GT(pid, 0);  // kill(-1) would signal every process there is
        kill(pid, signal);
        ASSERT_TRUE(s.waitForText("EXIT=")) << s.text();
        EXPECT_NE(s.text().find("EXIT=" + std::to_string(status) + " TTY=same"), std::string::npos) << s.text();
        expectTerminalRestored(s);
        std::string bytes;
        for (const auto& entry : std::filesystem::directory_iterator(s.directory())) {
            EXPECT_EQ(entry.path().filename(), "Huebench.INI") << "nothing else is left behind";
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        EXPECT_EQ(bytes, saved);
    }
}

}  // namespace
