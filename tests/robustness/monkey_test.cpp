// Thousands of random keys and mouse actions against the real program.
// After every input event: no crash, the dialog's state consistent, and
// the settings file changed only by a save that ended the program. When
// the program ends, it is started again in the same directory, so the
// next run loads what the last one saved. Some runs start from a file
// saved earlier or from a damaged one.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "robustness/monkey_choices.h"
#include "robustness/monkey_events.h"
#include "robustness/monkey_invariants.h"
#include "robustness/monkey_observation.h"
#include "support/program_session.h"

#if defined(__SANITIZE_ADDRESS__)
#define MONKEY_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MONKEY_UNDER_ASAN 1
#endif
#endif
#ifdef MONKEY_UNDER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using monkey::Observation;

constexpr char kSaveQuestion[] = "Save current settings in HUEBENCH.INI file?";
const monkey::SavedSettings kFreshStart = {15, 7, 0, -1, 0, 0, 7, 176, 8, 7, 0, 0, 7, 7, 0, -1, 0, 15, 0, 0, 7};

// A scheme saved before the run: a blue desktop with bricks, the dialog
// white on blue, no 3-D look, no shadow.
const monkey::SavedSettings kEarlierSave = {14, 4, 15, 0, 1, 1, 14, 0, 7, 3, 15, 4, 14, 1, 15, 0, 2, 14, 6, 15, 1};

std::string fileText(const monkey::SavedSettings& values) {
    std::string out;
    for (int16_t v : values) out += (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v) + " \r\n";
    return out;
}

// What the directory holds when the run starts.
enum class StartFile { None, EarlierSave, Damaged };

struct MonkeyRun {
    unsigned seed;
    int rows;
    StartFile file;
};
void PrintTo(const MonkeyRun& run, std::ostream* out) {
    static const char* const files[] = {"no settings file", "an earlier save", "a damaged settings file"};
    *out << "seed " << run.seed << ", " << run.rows << " rows, " << files[static_cast<int>(run.file)];
}

void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// Longer or other runs for a soak, without a rebuild.
int eventsPerRun() {
    const char* v = std::getenv("HUEBENCH_MONKEY_EVENTS");
    return v ? std::atoi(v) : 3000;
}
unsigned seedOffset() {
    const char* v = std::getenv("HUEBENCH_MONKEY_SEED");
    return v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : 0;
}

// Where the run stands, for the failure report (and for a sanitizer's,
// which ends the process before the test can say anything).
struct Progress {
    unsigned seed = 0;
    int rows = 0;
    int event = 0;
    int session = 0;
    std::deque<std::string> recent;

    void note(const std::string& step) {
        recent.push_back("#" + std::to_string(event) + " " + step);
        if (recent.size() > 25) recent.pop_front();
    }
    std::string text() const {
        std::ostringstream out;
        out << "seed " << seed << " (" << rows << " rows), event " << event << ", session " << session
            << "\nlast events:\n";
        for (const auto& r : recent) out << "  " << r << "\n";
        return out.str();
    }
};
Progress* g_progress = nullptr;

#ifdef MONKEY_UNDER_ASAN
void reportProgressOnDeath() {
    if (g_progress) std::cerr << "monkey: " << g_progress->text();
}
#endif

class Monkey : public ::testing::TestWithParam<MonkeyRun> {
protected:
    void SetUp() override {
        progress_.seed = GetParam().seed + seedOffset();
        progress_.rows = GetParam().rows;
        g_progress = &progress_;
        // Found whatever the case of its name; the damaged one has a colour
        // of 16 and so gives the start-up look.
        if (GetParam().file == StartFile::EarlierSave) {
            writeFile("huebench.ini", fileText(kEarlierSave));
            expectedLoad_ = kEarlierSave;
        } else if (GetParam().file == StartFile::Damaged) {
            monkey::SavedSettings damaged = kEarlierSave;
            damaged[4] = 16;
            writeFile("HUEBENCH.INI", fileText(damaged));
        }
#ifdef MONKEY_UNDER_ASAN
        __sanitizer_set_death_callback(reportProgressOnDeath);
#endif
    }
    void TearDown() override { g_progress = nullptr; }

    // Reports and stops the run.
    void fail(const std::string& what) {
        failed_ = true;
        ADD_FAILURE() << what << "\n" << progress_.text();  // the tests' main adds the screen
    }

    // Starts a session; the program must load what the directory holds.
    void start() {
        session_.reset();
        session_ = testing_support::startHuebench(progress_.rows);
        ++progress_.session;
        progress_.note("program started");
        if (session_->finished()) return fail("the program ended while starting, code " +
                                              std::to_string(session_->exitCode()) + " " + session_->errorLine());
        monkey::watchOkButton(*session_, choices_);
        last_ = monkey::observe(*session_);
        files_ = monkey::readDirectory(cwd_.path());
        if (monkey::liveSettings(last_) != expectedLoad_) return fail("the program did not load the saved settings");
        if (last_.settingsChanged != 0) return fail("SettingsChanged is set right after loading");
        check();
    }

    void check() {
        std::vector<std::string> problems;
        if (last_.modal) {
            // The only box this run can raise is the save question.
            if (!screenShows(kSaveQuestion)) problems.push_back("a message box other than the save question is up");
        } else {
            problems = monkey::checkDialog(last_);
            for (auto& p : monkey::checkScreen(last_, *session_)) problems.push_back(p);
        }
        if (!problems.empty()) fail(join(problems));
        countReached();
    }

    // How much of the dialog the run reached, for the summary line.
    void countReached() {
        if (last_.modal) ++reached_.questions;
        else if (last_.minimized) ++reached_.minimized;
        else if (last_.popup) ++reached_.popups;
        if (!last_.formFound || last_.modal) return;
        if (last_.element >= 0 && last_.element < 10) reached_.elements |= 1u << last_.element;
        if (last_.wallpaper >= 0 && last_.wallpaper < 8) reached_.wallpapers |= 1u << last_.wallpaper;
    }

    bool screenShows(const std::string& text) const {
        for (int r = 0; r < session_->rows(); ++r)
            if (session_->rowText(r).find(text) != std::string::npos) return true;
        return false;
    }

    static std::string join(const std::vector<std::string>& lines) {
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }

    // Sends one input event and checks everything after it.
    void step(const rt::InputEvent& ev) {
        progress_.note(monkey::describe(ev));
        choices_->reset();
        try {
            session_->send(ev);
        } catch (const std::exception& e) {
            return fail(std::string("the program threw: ") + e.what());
        } catch (...) {
            return fail("the program threw");
        }
        const monkey::DirectoryContents files = monkey::readDirectory(cwd_.path());
        if (files != files_) {
            if (!choices_->saveChosen()) return fail("the directory changed, but neither OK nor Yes was chosen");
            const auto problems = monkey::checkDirectoryChange(files, *session_, last_);
            if (!problems.empty()) return fail(join(problems));
            ++saves_;
            files_ = files;
            expectedLoad_ = monkey::liveSettings(last_);
        } else if (choices_->saveChosen()) {
            // Saving what the file already held leaves the same bytes.
            const std::string* file = monkey::settingsFileIn(files);
            const auto saved = file ? monkey::parseSettingsFile(*file) : std::nullopt;
            if (!saved || *saved != monkey::liveSettings(last_))
                return fail(choices_->okClicked ? "OK did not save" : "Yes did not save");
            ++saves_;
        }
        if (session_->finished()) {
            if (session_->exitCode() != 0)
                fail("the program ended with code " + std::to_string(session_->exitCode()) + ": " +
                     session_->errorLine());
            return;
        }
        try {
            last_ = monkey::observe(*session_);
        } catch (const std::exception& e) {
            return fail(std::string("reading the program's state threw: ") + e.what());
        }
        if (last_.modal) monkey::watchMessageBox(*session_, choices_);
        check();
    }

    testing_support::TempCwd cwd_;
    Progress progress_;
    std::unique_ptr<rt::HeadlessSession> session_;
    Observation last_;
    monkey::DirectoryContents files_;
    monkey::SavedSettings expectedLoad_ = kFreshStart;
    std::shared_ptr<monkey::Choices> choices_ = std::make_shared<monkey::Choices>();
    bool failed_ = false;
    int saves_ = 0;
    struct {
        int questions = 0, minimized = 0, popups = 0;
        unsigned elements = 0, wallpapers = 0;
    } reached_;
};

TEST_P(Monkey, KeepsTheDialogConsistentAndTheFileSafe) {
    monkey::EventSource source(progress_.seed, progress_.rows);
    const int events = eventsPerRun();
    start();
    for (progress_.event = 1; progress_.event <= events && !failed_; ++progress_.event) {
        if (session_->finished()) {
            start();
            if (failed_) break;
        }
        const monkey::Action action = source.next(last_);
        for (const rt::InputEvent& ev : action.steps) {
            step(ev);
            if (failed_ || session_->finished()) break;
        }
    }
    std::cout << "[ monkey   ] seed " << progress_.seed << ", " << progress_.rows << " rows: " << progress_.event - 1
              << " actions, " << progress_.session << " sessions, " << saves_ << " saves; events with the save question up "
              << reached_.questions << ", minimized " << reached_.minimized << ", a popup open " << reached_.popups
              << "; elements shown " << std::popcount(reached_.elements) << "/10, wallpapers "
              << std::popcount(reached_.wallpapers) << "/8\n";
}

std::string runName(const ::testing::TestParamInfo<MonkeyRun>& run) {
    return "Seed" + std::to_string(run.param.seed) + "Rows" + std::to_string(run.param.rows);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Monkey,
                         ::testing::Values(MonkeyRun{1, 25, StartFile::None}, MonkeyRun{2, 50, StartFile::EarlierSave},
                                           MonkeyRun{3, 43, StartFile::Damaged}, MonkeyRun{4, 25, StartFile::None}),
                         runName);

}  // namespace
