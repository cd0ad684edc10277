// The program on a pty smaller than its 25-row screen: the terminal shows
// the part of the screen the headless driver shows for the same keys, and
// clicks land where they show. A resize moves between the whole screen, a
// view and the notice at once.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pty.h"
#include "rt/internal/headless.h"
#include "rt/internal/terminal_input.h"
#include "support/program_session.h"
#include "support/spawn_on_pty.h"
#include "support/vt_model.h"

namespace {

using namespace rt;
using testing_support::controlRect;
using testing_support::Pty;
using testing_support::spawnOnPty;
using testing_support::startHuebench;
using testing_support::TempCwd;
using testing_support::VtModel;

// A terminal that answers nothing: the colours come from TERM.
constexpr term::ColourMode kColours = term::ColourMode::Palette256;

const std::string kAltSpace = "\x1b ", kDown = "\x1b[B", kUp = "\x1b[A", kAltW = "\x1bw", kF4 = "\x1bOS";

std::string times(int n, const std::string& key) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
}

// The program started in an empty directory on a pty of its own, and the
// same program under the headless driver to say what the screen holds.
class ProgramOnPty {
public:
    ProgramOnPty(int rows, int columns) : pty_(rows, columns), rows_(rows), columns_(columns) {
        headless_ = startHuebench(25);
        pid_ = spawnOnPty(pty_.slave(), {HUEBENCH_BINARY, {}, cwd_.path(), {"TERM=xterm-256color", "LANG=C.UTF-8"}});
    }
    ~ProgramOnPty() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    ProgramOnPty(const ProgramOnPty&) = delete;
    ProgramOnPty& operator=(const ProgramOnPty&) = delete;

    // The same bytes typed at the terminal and, decoded, sent to the headless program.
    void type(const std::string& bytes) {
        pty_.type(bytes);
        term::InputDecoder decoder;
        std::vector<InputEvent> events;
        decoder.feed(bytes, events);
        decoder.flushTimeout(events);
        for (const InputEvent& ev : events) headless_->send(ev);
    }
    // A click on the screen cell (row, col), at the terminal cell where the
    // view starting at (viewRow, viewCol) shows it.
    void click(int row, int col, int viewRow, int viewCol) {
        const std::string at = std::to_string(col - viewCol + 1) + ";" + std::to_string(row - viewRow + 1);
        pty_.type("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
        headless_->click(row, col);
    }
    void resize(int rows, int columns) {
        seen_ = pty_.readUntil([](const std::string&) { return true; }).size();
        rows_ = rows;
        columns_ = columns;
        pty_.resize(rows, columns);
    }

    // Waits until the terminal shows the headless screen from cell (row,
    // col) on, placed at the terminal's (atRow, atCol); the differences left
    // when it does not.
    std::string waitForView(int row, int col, int atRow = 0, int atCol = 0) {
        const TextScreen& screen = headless_->screen();
        const int rows = std::min(rows_ - atRow, screen.height() - row), columns = std::min(columns_ - atCol, 80 - col);
        TextScreen part(columns, rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) part.at(r, c) = screen.at(row + r, col + c);
        std::string diff, shown;
        pty_.readUntil([&](const std::string& out) {
            VtModel vt(rows_, columns_);
            vt.feed(std::string_view(out).substr(seen_));
            diff = testing_support::compareWithFrame(vt, part, kColours, atRow, atCol);
            if (!diff.empty()) {
                shown = "";
                for (int r = 0; r < rows_; ++r) shown += vt.rowText(r) + "\n";
            }
            return diff.empty();
        });
        return diff.empty() ? diff : diff.substr(0, 300) + "\nThe terminal shows:\n" + shown;
    }
    // Waits until the terminal's text holds `text`.
    bool waitForText(const std::string& text) {
        bool found = false;
        std::string shown;
        pty_.readUntil([&](const std::string& all) {
            VtModel vt(rows_, columns_);
            vt.feed(std::string_view(all).substr(seen_));
            // The words as they read, whatever rows they wrap over.
            shown.clear();
            for (int r = 0; r < rows_; ++r)
                for (char c : vt.rowText(r) + " ")
                    if (c != ' ' || (!shown.empty() && shown.back() != ' ')) shown += c;
            return found = shown.find(text) != std::string::npos;
        });
        if (!found) ADD_FAILURE() << "the terminal shows:\n" << shown;
        return found;
    }
    HeadlessSession& headless() { return *headless_; }

private:
    TempCwd cwd_;
    Pty pty_;
    int rows_, columns_;
    std::unique_ptr<HeadlessSession> headless_;
    pid_t pid_ = -1;
    size_t seen_ = 0;  // output before this was for an earlier size
};

// The dialog stands at rows 4-20 and columns 10-69, its shadow one row
// below and two columns right: the view starts where that just fits.
TEST(ViewportProgram, TerminalsSmallerThanTheScreenShowThePartWithTheDialog) {
    struct Size {
        int rows, columns, viewRow, viewCol;
    };
    for (const Size size : {Size{24, 80, 0, 0}, Size{20, 80, 2, 0}, Size{25, 70, 0, 2}, Size{18, 62, 4, 10}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        ProgramOnPty p(size.rows, size.columns);
        EXPECT_EQ(p.waitForView(size.viewRow, size.viewCol), "");
    }
}

// At 80x24 the view shows rows 0-23 until something below must show.
TEST(ViewportProgram, MovingTheWindowDownScrollsAndClicksLandThroughTheView) {
    ProgramOnPty p(24, 80);
    ASSERT_EQ(p.waitForView(0, 0), "");
    p.type(kAltSpace + "m" + times(6, kDown) + "\r");
    ASSERT_EQ(p.waitForView(1, 0), "") << "the window moved to the bottom row";
    const Rect shadow = controlRect(p.headless(), "chkShadow");
    p.click(shadow.top, shadow.left + 1, 1, 0);
    EXPECT_EQ(p.waitForView(1, 0), "") << "the click turned the shadow off";
}

TEST(ViewportProgram, ADropDownListOpenedNearTheBottomScrollsIntoViewAndBackWhenItCloses) {
    ProgramOnPty p(24, 80);
    ASSERT_EQ(p.waitForView(0, 0), "");  // keys typed before the tty is raw would be cooked
    p.type(kAltSpace + "m" + times(9, kUp) + "\r");
    ASSERT_EQ(p.waitForView(0, 0), "") << "the window moved to the top row";
    p.type(kAltW + kF4);
    ASSERT_EQ(p.waitForView(1, 0), "") << "the list opened below the box, down to the last row";
    p.type("\x1b");
    EXPECT_EQ(p.waitForView(0, 0), "") << "the window's title row in view again";
}

TEST(ViewportProgram, AMinimizedDialogsIconAtTheBottomScrollsIntoView) {
    ProgramOnPty p(24, 80);
    ASSERT_EQ(p.waitForView(0, 0), "");
    p.type(kAltSpace + "n");
    EXPECT_EQ(p.waitForView(1, 0), "");
}

// A split pane of 80x12 holds neither the dialog nor its shadow: the view
// keeps the focused control in sight as Tab moves it, as little as it
// must, inside the window; a click lands through it.
TEST(ViewportProgram, ATerminalSmallerThanTheDialogFollowsTheFocus) {
    ProgramOnPty p(12, 80);
    ASSERT_EQ(p.waitForView(4, 0), "") << "the element list, the window's top";
    const struct {
        const char* focus;
        int viewRow;
        int tabs;
    } steps[] = {{"the text swatch", 4, 1}, {"chkThreeD", 7, 1}, {"chkShadow", 8, 1},
                 {"cboWallpaper", 8, 1},    {"cmdOK", 6, 1},     {"cmdDefault", 6, 2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.focus);
        p.type(times(step.tabs, "\t"));
        ASSERT_EQ(p.waitForView(step.viewRow, 0), "");
    }
    p.type("\x1bs");
    ASSERT_EQ(p.waitForView(8, 0), "") << "Alt+S: the focus on the shadow box, turned off";
    const Rect threeD = controlRect(p.headless(), "chkThreeD");
    p.click(threeD.top, threeD.left + 1, 8, 0);
    ASSERT_EQ(p.waitForView(8, 0), "") << "a click through the view turned the 3-D look off";
    p.type(kAltSpace);
    EXPECT_EQ(p.waitForView(5, 0), "") << "the window menu, under the window's top";
}

TEST(ViewportProgram, AResizeMovesBetweenTheWholeScreenAViewAndTheNoticeAtOnce) {
    ProgramOnPty p(25, 80);
    ASSERT_EQ(p.waitForView(0, 0), "");
    p.resize(20, 80);
    ASSERT_EQ(p.waitForView(2, 0), "");
    p.resize(17, 80);
    ASSERT_EQ(p.waitForView(4, 0), "") << "too small for the dialog: the part around the focus";
    p.resize(9, 80);
    ASSERT_TRUE(p.waitForText("at least 19 columns and 10 rows")) << "the wallpaper list would not fit";
    p.resize(24, 61);
    ASSERT_EQ(p.waitForView(1, 10), "") << "one column short of the shadow";
    p.resize(30, 100);
    ASSERT_EQ(p.waitForView(0, 0, 2, 10), "") << "centred";
    p.resize(24, 80);
    EXPECT_EQ(p.waitForView(0, 0), "");
}

}  // namespace
