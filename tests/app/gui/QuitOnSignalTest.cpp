// A signal to the running control panel ends it as Quit does, even while one of its boxes is up: the
// real program, a real signal, the box on the display. Every start is a second of work under the
// sanitizers, so the tests are spread over suites, each run with a time limit of its own.
#include "GuiTestSupport.h"
#include "ProcessWindows.h"

#include "app/AppTexts.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// A child under the sanitizers starts the toolkit slowly.
constexpr int kStartLimitMs = 60000;
// Quitting saves one small file and takes the windows down: well within this.
constexpr int kQuitLimitMs = 20000;
constexpr const char* kProgram = "corvane-control-deck";

enum class Box { kAtStart, kFromHandOver };

// The panel's folders in a scratch home of the test's own.
class PanelHome {
public:
    PanelHome()
        : mHome("HOME", mDir.Path().c_str()),
          mConfig("XDG_CONFIG_HOME", mDir.File("config").c_str()),
          mState("XDG_STATE_HOME", mDir.File("state").c_str()),
          mRuntime("XDG_RUNTIME_DIR", mDir.File("run").c_str()),
          mSim("CORVANE_SIM", nullptr)
    {
        ::mkdir(mDir.File("run").c_str(), 0700);
        // Not a mix file: loading it shows the "Error" box.
        WriteAll(BadFile(), "not a mix file");
    }

    std::string BadFile() const { return mDir.File("bad.cvdck"); }
    std::string File(const std::string& name) const { return mDir.File(name); }
    // The units' defaults files that the panel has written.
    std::vector<std::string> DefaultsFiles() const
    {
        std::vector<std::string> found;
        const std::string prefix = std::string(AppTexts::kMakerDomain) + "." + AppTexts::kDefaultsBaseName;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(mDir.File("config/corvane-control-deck"), ec)) {
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                found.push_back(entry.path().string());
        }
        return found;
    }
    void RemoveDefaultsFiles() const
    {
        for (const std::string& path : DefaultsFiles())
            fs::remove(path);
    }

private:
    ScratchDir mDir;
    ScopedEnv mHome;
    ScopedEnv mConfig;
    ScopedEnv mState;
    ScopedEnv mRuntime;
    ScopedEnv mSim;
};

std::string Name(int signal)
{
    return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
}

} // namespace

TEST(QuitOnSignal, ASignalWhileABoxIsUpEndsTheBoxAndThePanelQuitsAsQuitDoes)
{
    if (!gui_test::HasDisplay())
        GTEST_SKIP() << "no display";
    const std::string program = ProgramBesideTest(kProgram);
    const struct {
        Box box;
        int signal;
    } cases[] = {
        {Box::kAtStart, SIGTERM},     {Box::kAtStart, SIGINT},     {Box::kAtStart, SIGHUP},
        {Box::kFromHandOver, SIGTERM}, {Box::kFromHandOver, SIGINT}, {Box::kFromHandOver, SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.signal) + (c.box == Box::kAtStart ? ", box at start" : ", box from a hand-over"));
        PanelHome home;
        std::vector<std::string> args{program, "--simulate"};
        if (c.box == Box::kAtStart)
            args.push_back(home.BadFile());
        ChildProgram panel(args, home.File("out"), home.File("err"));
        ASSERT_TRUE(panel.Started());
        if (c.box == Box::kFromHandOver) {
            ASSERT_TRUE(gui_test::WaitForProcessWindow(panel.Pid(), std::string(), kStartLimitMs));
            // A second launch hands its file over and ends at once; the running panel shows the error.
            ChildProgram second({program, "--simulate", home.BadFile()}, home.File("out2"), home.File("err2"));
            int status = -1;
            ASSERT_TRUE(second.WaitForEnd(kStartLimitMs, &status));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(home.File("err2"));
        }
        ASSERT_TRUE(gui_test::WaitForProcessWindow(panel.Pid(), AppTexts::kErrorCaption, kStartLimitMs))
            << ReadAll(home.File("err"));
        // Whatever the start wrote, the file must come from the quit.
        home.RemoveDefaultsFiles();

        ASSERT_TRUE(panel.Signal(c.signal));
        int status = -1;
        ASSERT_TRUE(panel.WaitForEnd(kQuitLimitMs, &status)) << "the panel runs on with its box";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                                   << ReadAll(home.File("err"));
        const std::vector<std::string> saved = home.DefaultsFiles();
        ASSERT_EQ(saved.size(), 1u) << "Quit saves the unit's defaults file";
        EXPECT_GT(fs::file_size(saved[0]), 0u);
    }
}

TEST(QuitOnIgnoredSignal, ASignalThePanelWasStartedWithIgnoredStaysIgnoredAndTerminateStillQuits)
{
    if (!gui_test::HasDisplay())
        GTEST_SKIP() << "no display";
    const std::string program = ProgramBesideTest(kProgram);
    // Each launcher execs the panel, so the panel keeps the launcher's PID; signal(7): an ignored
    // disposition survives execve(2).
    const struct {
        const char* name;
        std::vector<std::string> launch;
        int ignoredSignal;
    } cases[] = {
        {"nohup", {"/usr/bin/nohup", program, "--simulate"}, SIGHUP},
        {"trap '' INT", {"/bin/sh", "-c", "trap '' INT; exec \"$0\" --simulate", program}, SIGINT},
        // Terminate ignored as well: it quits all the same.
        {"trap '' TERM HUP", {"/bin/sh", "-c", "trap '' TERM HUP; exec \"$0\" --simulate", program}, SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelHome home;
        ChildProgram panel(c.launch, home.File("out"), home.File("err"));
        ASSERT_TRUE(panel.Started());
        ASSERT_TRUE(gui_test::WaitForProcessWindow(panel.Pid(), std::string(), kStartLimitMs)) << ReadAll(home.File("err"));

        ASSERT_TRUE(panel.Signal(c.ignoredSignal));
        // The panel still answers: a second launch hands it a file, and its error box comes up.
        ChildProgram second({program, "--simulate", home.BadFile()}, home.File("out2"), home.File("err2"));
        int status = -1;
        ASSERT_TRUE(second.WaitForEnd(kStartLimitMs, &status)) << "the panel had gone: the launch started a copy";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(home.File("err2"));
        ASSERT_TRUE(gui_test::WaitForProcessWindow(panel.Pid(), AppTexts::kErrorCaption, kStartLimitMs))
            << ReadAll(home.File("err"));
        EXPECT_TRUE(panel.Running());

        ASSERT_TRUE(panel.Signal(SIGTERM));
        ASSERT_TRUE(panel.WaitForEnd(kQuitLimitMs, &status)) << "terminate did not end the panel";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                                   << ReadAll(home.File("err"));
    }
}

TEST(SignalledQuitFiles, ADebugLogThatIsAFifoHoldsNeitherTheStartNorTheQuit)
{
    if (!gui_test::HasDisplay())
        GTEST_SKIP() << "no display";
    PanelHome home;
    fs::create_directories(home.File("config/corvane-control-deck"));
    WriteAll(home.File("config/corvane-control-deck/corvane-control-deck.conf"), "CorvaneDeckLogDest=file\n");
    fs::create_directories(home.File("state/corvane-control-deck"));
    // No one reads it: fifo(7), a blocking open for writing would wait for a reader for ever.
    const std::string log = home.File("state/corvane-control-deck/CorvaneDeckLog.txt");
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);

    ChildProgram panel({ProgramBesideTest(kProgram), "--simulate"}, home.File("out"), home.File("err"));
    ASSERT_TRUE(panel.Started());
    ASSERT_TRUE(gui_test::WaitForProcessWindow(panel.Pid(), std::string(), kStartLimitMs))
        << "the start hangs on the log\n" << ReadAll(home.File("err"));
    ASSERT_TRUE(panel.Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(panel.WaitForEnd(kQuitLimitMs, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(fs::is_fifo(log)) << "left as it was";
}

TEST(SignalledQuitFiles, ASaveThatFailsAtASignalledQuitIsSaidOnStandardError)
{
    if (!gui_test::HasDisplay())
        GTEST_SKIP() << "no display";
    PanelHome home;
    ChildProgram panel({ProgramBesideTest(kProgram), "--simulate"}, home.File("out"), home.File("err"));
    ASSERT_TRUE(panel.Started());
    ASSERT_TRUE(gui_test::WaitForProcessWindow(panel.Pid(), std::string(), kStartLimitMs)) << ReadAll(home.File("err"));
    // A file where the panel's configuration folder was: the defaults file cannot be saved at the quit.
    const std::string folder = home.File("config/corvane-control-deck");
    fs::remove_all(folder);
    WriteAll(folder, "");

    ASSERT_TRUE(panel.Signal(SIGTERM));
    int status = -1;
    ASSERT_TRUE(panel.WaitForEnd(kQuitLimitMs, &status));
    const std::string said = ReadAll(home.File("err"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << said;
    EXPECT_NE(said.find(std::string(kProgram) + ": The defaults file \"" + folder + "/"), std::string::npos) << said;
    EXPECT_NE(said.find("\" could not be saved: Not a directory.\n"), std::string::npos) << said;
}
