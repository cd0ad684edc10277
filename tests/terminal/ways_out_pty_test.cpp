// Every way the process can end gives the tty back as it found it, and a
// signal that ends it is the signal the process dies of.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <iostream>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "rt/internal/pending_temp_file.h"
#include "rt/internal/tty_guard.h"
#include "fake_terminal.h"
#include "pty.h"
#include "terminal_checks.h"
#include "rt/internal/terminal.h"
#include "rt/printable.h"
#include "rt/program.h"
#include "support/design_builder.h"
#include "support/scratch_dir.h"
#include "support/vt_model.h"

namespace {

using namespace rt;
using rt::term::Capabilities;
using rt::term::ColourMode;
using rt::term::Terminal;
using testing_support::Child;
using testing_support::expectAllModesRestored;
using testing_support::FakeTerminal;
using testing_support::kCaps;
using testing_support::kLeftAltScreen;
using testing_support::Pty;
using testing_support::ScratchDir;
using testing_support::sampleFrame;
using testing_support::TerminalScript;
using testing_support::VtModel;

const std::string kDa1Request = "\x1b[c";
const std::string kDa1Answer = "\x1b[?62;22c";

// Every signal that ends the process by default and can be caught (of the
// real-time ones the first two and the last).
const int kEndingSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                              SIGPIPE, SIGXCPU,   SIGXFSZ, SIGPWR,  SIGVTALRM, SIGPROF, SIGSYS,
                              SIGTRAP, SIGSTKFLT, SIGIO,   SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
const int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// The child starts from the defaults, whatever the test runner inherited,
// and leaves no core files behind.
void startFromDefaults() {
    for (int sig : kEndingSignals) signal(sig, SIG_DFL);
    for (int sig : kCrashSignals) signal(sig, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

[[noreturn]] void waitForever(Terminal& t) {
    for (;;) t.waitEvent();
}

// The pending Ctrl+C ending: the key arrives as input and the program
// raises SIGINT itself.
[[noreturn]] void raiseSigintOnCtrlC(Terminal& t) {
    for (;;) {
        auto ev = t.waitEvent();
        const auto* k = ev ? std::get_if<KeyEvent>(&*ev) : nullptr;
        if (k && k->code == keyA + 2 && k->shift == shiftCtrl) raise(SIGINT);
    }
}

void touchUnmappedPage(Terminal&) {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile char*>(page) = 1;
}

struct WayOut {
    std::string name;
    void (*act)(Terminal&);  // returning ends the Terminal's life in order
    int send = 0;            // the signal the test sends, if any
    std::string typed;       // what the test types, if anything
    int diesOf = 0;          // the signal the process must die of, or 0 ...
    int exitStatus = 0;      // ... and then its exit status
};

std::vector<WayOut> waysOut() {
    std::vector<WayOut> ways = {
        {"orderly end", [](Terminal&) {}, 0, "", 0, 5},
        {"exit without unwinding", [](Terminal&) { std::exit(3); }, 0, "", 0, 3},
        {"uncaught exception", [](Terminal&) { std::thread([] { throw std::runtime_error("uncaught"); }).join(); }, 0,
         "", SIGABRT, 0},
        {"abort", [](Terminal&) { std::abort(); }, 0, "", SIGABRT, 0},
        {"Ctrl+C", raiseSigintOnCtrlC, 0, "\x03", SIGINT, 0},
        {"a real fault", touchUnmappedPage, 0, "", SIGSEGV, 0},
    };
    for (int sig : kEndingSignals) ways.push_back({strsignal(sig), waitForever, sig, "", sig, 0});
    for (int sig : kCrashSignals) ways.push_back({std::string("sent ") + strsignal(sig), waitForever, sig, "", sig, 0});
    return ways;
}

TEST(WaysOut, EachRestoresTheTtyAndEndsAsACallerExpects) {
    for (const WayOut& way : waysOut()) {
        SCOPED_TRACE(way.name);
        Pty pty(25, 80);
        pty.answerDa1();
        ScratchDir dir;
        const std::string tempFile = dir / ".SETTINGS.tmp";
        dir.write(".SETTINGS.tmp", "half a save");
        const termios before = pty.modes();
        Child child([&](Child& self) {
            startFromDefaults();
            {
                Terminal t(pty.slave(), pty.slave(), kCaps);
                rt::term::guard::setAnswersDa1(true, 1);
                t.present(sampleFrame(), CursorState{});
                rt::term::guard::setCleanupOnSignal(rt::pending::removePendingTempFile);  // as start-up does
                rt::pending::setPendingTempFile(tempFile.c_str());
                self.notify('r');
                way.act(t);
            }
            _exit(5);
        });
        ASSERT_EQ(child.awaitNote(), 'r');
        pty.readUntilContains("Huebench");
        if (way.send) kill(child.pid(), way.send);
        if (!way.typed.empty()) pty.type(way.typed);

        const int status = child.wait(pty);
        ASSERT_NE(status, -1) << "the child did not end";
        if (way.diesOf) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
            EXPECT_EQ(WTERMSIG(status), way.diesOf);
            EXPECT_FALSE(std::filesystem::exists(tempFile)) << "the save's temporary file is left behind";
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
            EXPECT_EQ(WEXITSTATUS(status), way.exitStatus);
        }
        EXPECT_TRUE(testing_support::sameModes(pty.modes(), before));
        expectAllModesRestored(pty.readUntilContains(kLeftAltScreen));
    }
}

// The tty layer knows nothing of files: the program's start-up tells it
// what a signal must take away.
TEST(WaysOut, AProgramStartedOnItsTerminalTakesTheTemporaryFileWithIt) {
    Pty pty(25, 80);
    pty.answerDa1();
    ScratchDir dir;
    const std::string tempFile = dir / ".SETTINGS.tmp";
    dir.write(".SETTINGS.tmp", "half a save");
    Child child([&](Child& self) {
        startFromDefaults();
        dup2(pty.slave(), STDIN_FILENO);
        dup2(pty.slave(), STDOUT_FILENO);
        setenv("TERM", "xterm", 1);
        rt::Start([&] {
            auto form = rt::createForm(testing_support::formDesign("Huebench", 5, 5, 6, 30));
            form->onLoad = [&] {
                rt::pending::setPendingTempFile(tempFile.c_str());
                self.notify('r');
            };
            return form;
        });
    });
    ASSERT_EQ(child.awaitNote(), 'r');
    pty.readUntilContains("Huebench");
    kill(child.pid(), SIGTERM);
    const int status = child.wait(pty);
    ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(tempFile)) << "the save's temporary file is left behind";
}

// What whoever started us set up stays theirs: nohup's ignored SIGHUP, a
// profiler's handler, a crash reporter that still gets the crash.
TEST(WaysOut, SignalsIgnoredOrHandledBeforeKeepTheirHandling) {
    Pty pty(25, 80);
    const termios before = pty.modes();
    static Child* self = nullptr;
    Child child([&](Child& c) {
        startFromDefaults();
        self = &c;
        signal(SIGHUP, SIG_IGN);
        signal(SIGUSR1, [](int) { self->notify('u'); });
        signal(SIGSEGV, [](int) { _exit(7); });
        Terminal t(pty.slave(), pty.slave(), kCaps);
        struct sigaction hup {};
        sigaction(SIGHUP, nullptr, &hup);
        c.notify(hup.sa_handler == SIG_IGN ? 'r' : 'x');
        waitForever(t);
    });
    ASSERT_EQ(child.awaitNote(), 'r') << "SIGHUP is no longer ignored";
    kill(child.pid(), SIGHUP);
    kill(child.pid(), SIGUSR1);
    EXPECT_EQ(child.awaitNote(), 'u') << "SIGUSR1 no longer reaches its handler";
    kill(child.pid(), SIGSEGV);
    const int status = child.wait(pty);
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 7) << "the crash did not reach the handler that was there before";
    EXPECT_TRUE(testing_support::sameModes(pty.modes(), before));
    expectAllModesRestored(pty.readUntilContains(kLeftAltScreen));
}

// A signal character typed as the tty is restored flushes whatever the
// terminal has not read yet, so the reset ends with a DA1 request and the
// modes go back only once the terminal has answered it (or 300 ms passed).
TEST(WaysOut, TheResetWaitsUntilTheTerminalHasReadIt) {
    struct Case {
        const char* name;
        bool answeredAtStart;
        bool answersNow;
    };
    for (const Case& c : {Case{"answers", true, true}, Case{"never answers", true, false},
                          Case{"did not answer at start-up", false, false}}) {
        SCOPED_TRACE(c.name);
        Pty pty(25, 80);
        const termios before = pty.modes();
        Child child([&](Child& self) {
            startFromDefaults();
            Terminal t(pty.slave(), pty.slave(), kCaps);
            rt::term::guard::setAnswersDa1(c.answeredAtStart, 1);
            t.present(sampleFrame(), CursorState{});
            self.notify('r');
            waitForever(t);
        });
        ASSERT_EQ(child.awaitNote(), 'r');
        pty.readUntilContains("Huebench");
        kill(child.pid(), SIGTERM);
        const auto sent = std::chrono::steady_clock::now();
        const std::string out = pty.readUntilContains(c.answeredAtStart ? kDa1Request : kLeftAltScreen);
        const size_t reset = out.rfind(kLeftAltScreen);
        ASSERT_NE(reset, std::string::npos);
        if (c.answeredAtStart) {
            EXPECT_EQ(out.substr(reset + kLeftAltScreen.size()), kDa1Request) << "the request ends the reset";
            int status = 0;
            EXPECT_EQ(waitpid(child.pid(), &status, WNOHANG), 0) << "ended without waiting for the answer";
            EXPECT_TRUE(testing_support::isRaw(pty.modes())) << "modes back before the answer";
        } else {
            EXPECT_EQ(out.find(kDa1Request), std::string::npos);
        }
        // Keys typed meanwhile are read past; Ctrl+C is still a plain byte.
        if (c.answersNow) pty.type("\x03\x1b[<0;5;3Mx" + kDa1Answer);

        const int status = child.wait(pty);
        const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent);
        std::cout << "[ measured ] " << c.name << ": ended " << took.count() << " ms after SIGTERM\n";
        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_TRUE(testing_support::sameModes(pty.modes(), before));
        expectAllModesRestored(out);
    }
}

// Ignored by whoever started us, a signal stays ignored: the crash signals
// as the others, and SIGTSTP, sent or typed as Ctrl+Z, stops nothing (a
// shell without job control could never continue us).
TEST(WaysOut, SignalsIgnoredAtStartStayIgnored) {
    std::vector<int> signals(std::begin(kCrashSignals), std::end(kCrashSignals));
    signals.push_back(SIGTSTP);
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        Pty pty(25, 80);
        const termios before = pty.modes();
        Child child([&](Child& self) {
            startFromDefaults();
            setpgid(0, 0);  // were it stopped, only the child
            signal(sig, SIG_IGN);
            Terminal t(pty.slave(), pty.slave(), kCaps);
            t.present(sampleFrame(), CursorState{});
            self.notify('r');
            for (;;) {
                auto ev = t.waitEvent();
                if (auto* k = ev ? std::get_if<KeyEvent>(&*ev) : nullptr) self.notify(static_cast<char>(k->ch));
            }
        });
        ASSERT_EQ(child.awaitNote(), 'r');
        const size_t shown = pty.readUntilContains("Huebench").size();
        kill(child.pid(), sig);
        if (sig == SIGTSTP) pty.type("\x1a");
        pty.type("x");
        EXPECT_EQ(child.awaitNote(), 'x') << "no longer reads keys";
        int status = 0;
        EXPECT_EQ(waitpid(child.pid(), &status, WNOHANG | WUNTRACED), 0) << "stopped or ended, wait status " << status;
        pty.drain();
        EXPECT_EQ(pty.readUntil([](const std::string&) { return true; }).find(kLeftAltScreen, shown), std::string::npos)
            << "gave the terminal back";

        kill(child.pid(), SIGTERM);
        status = child.wait(pty);
        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_TRUE(testing_support::sameModes(pty.modes(), before));
    }
}

// Frames written for ever, so that a stopped tty catches the program in a
// write; each frame is reported.
[[noreturn]] void presentForever(Terminal& t, Child& self) {
    TextScreen full(kScreenColumns, 25);
    full.fill(0, 0, 25, kScreenColumns, 'X', makeAttr(14, 4));
    for (;;) {
        t.present(full, CursorState{});
        t.present(sampleFrame(), CursorState{});
        self.notify('f');
    }
}

// Output stopped (TCOOFF, as Ctrl+S with IXON or Scroll Lock do) while the
// program hangs in a write, or a terminal that no longer reads at all, its
// pty full to the last byte: every ending signal still ends the program,
// with the modes put back.
TEST(WaysOut, EndsWhenTheTerminalTakesNoOutput) {
    struct Case {
        std::string name;
        bool stoppedOutput;  // else nobody reads the pty
        int sig;
    };
    std::vector<Case> cases;
    for (int sig : kEndingSignals) cases.push_back({std::string("output stopped, ") + strsignal(sig), true, sig});
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        cases.push_back({std::string("output unread, ") + strsignal(sig), false, sig});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty(25, 80);
        pty.answerDa1();
        const termios before = pty.modes();
        Child child([&](Child& self) {
            startFromDefaults();
            Terminal t(pty.slave(), pty.slave(), kCaps);
            rt::term::guard::setAnswersDa1(true, 1);
            t.present(sampleFrame(), CursorState{});
            self.notify('r');
            if (c.stoppedOutput) presentForever(t, self);
            waitForever(t);
        });
        ASSERT_EQ(child.awaitNote(), 'r');
        pty.readUntilContains("Huebench");
        if (c.stoppedOutput) {
            tcflow(pty.slave(), TCOOFF);
            while (child.awaitNote(200) == 'f') pty.drain();  // until the frames stop coming
        } else {
            pty.fillOutput();
        }
        kill(child.pid(), c.sig);
        const auto sent = std::chrono::steady_clock::now();
        const int status = c.stoppedOutput ? child.wait(pty) : child.waitUnread();
        const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent);
        ASSERT_NE(status, -1) << "the program did not end";
        if (c.sig == SIGTERM || !c.stoppedOutput) std::cout << "[ measured ] " << c.name << ": ended " << took.count() << " ms after it\n";
        ASSERT_TRUE(WIFSIGNALED(status)) << "wait status " << status;
        EXPECT_EQ(WTERMSIG(status), c.sig);
        EXPECT_TRUE(testing_support::sameModes(pty.modes(), before));
        if (c.stoppedOutput) {
            // Output runs again, so the reset reached the terminal.
            expectAllModesRestored(pty.readUntilContains(kLeftAltScreen));
        }
        tcflow(pty.slave(), TCOON);
    }
}

// Whatever the terminal had not read when the program left.
std::string inputLeft(int tty) {
    termios raw{};
    tcgetattr(tty, &raw);
    cfmakeraw(&raw);  // a line not ended is readable only so
    tcsetattr(tty, TCSANOW, &raw);
    std::string left;
    char buf[256];
    for (pollfd p{tty, POLLIN, 0}; poll(&p, 1, 0) > 0;) {
        const ssize_t n = read(tty, buf, sizeof buf);
        if (n <= 0) break;
        left.append(buf, static_cast<size_t>(n));
    }
    return left;
}

// On a slow link (a terminal that answers 600 ms late) every answer comes
// back before the program has gone, the start-up answers too when it
// leaves before they came: nothing is left for the shell to read.
TEST(WaysOut, ASlowTerminalLeavesNothingToTheShell) {
    rt::term::TerminalEnvironment env;
    env.term = "xterm";
    env.terminfoColours = 8;
    const TerminalScript slow{"slow xterm", TerminalScript::Repeat::Any, true, "P>|XTerm(379)", "[>41;379;0c", "",
                              "[?2026;0$y", "", "[?62;22c", 600};
    for (bool answeredFirst : {true, false}) {
        SCOPED_TRACE(answeredFirst ? "leaves after the answers came" : "leaves before they came");
        FakeTerminal fake(25, 80, slow);
        auto t = std::make_unique<Terminal>(fake.slave(), fake.slave(), env);
        if (answeredFirst) {
            t->awaitAnswers(5000);
            ASSERT_TRUE(t->answers().primary) << "no DA1 answer at start-up";
        }
        t->present(sampleFrame(), CursorState{});
        const auto leaving = std::chrono::steady_clock::now();
        t.reset();
        const auto gone = std::chrono::steady_clock::now();
        std::cout << "[ measured ] " << (answeredFirst ? "after" : "before") << " the answers: left in "
                  << std::chrono::duration<double, std::milli>(gone - leaving).count() << " ms\n";
        while (fake.owesAnswers() && std::chrono::steady_clock::now() - gone < std::chrono::seconds(5)) usleep(10000);
        EXPECT_FALSE(fake.owesAnswers());
        EXPECT_EQ(fake.primaryRequests(), 2) << "the exit asked nothing";
        EXPECT_EQ(rt::printableText(inputLeft(fake.slave())), "");
    }
}

}  // namespace
