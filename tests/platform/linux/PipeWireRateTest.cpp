// PipeWire's graph rate against a real daemon that the tests start with a runtime folder of their own:
// what the control panel forces is read back with pw-metadata, and a card counts as PipeWire's through a
// node that carries the card number as ALSA nodes do (api.alsa.pcm.card, spa/utils/keys.h).
#include "SilentSocket.h"
#include "SysfsTestbed.h"
#include "platform/AudioDevices.h"
#include "platform/linux/AlsaAudioDevices.h"
#include "platform/linux/PipeWireRate.h"
#include "platform/linux/PipeWireRateHold.h"
#include "unit/AudioDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
namespace lb = platform::linux_backend;

namespace {

constexpr uint64_t kDeckGuid = 0x0C0A7E0100030312;
constexpr const char* kDeckGuidHex = "0c0a7e0100030312";
constexpr int kDeckCard = 1;
constexpr platform::AudioDeviceID kDeckDevice = 0x101;
constexpr int kOtherCard = 2;
constexpr const char* kNone = "(none)";
// A socket beside the daemon's that never answers: PIPEWIRE_REMOTE names it while the daemon is slow.
constexpr const char* kSilentRemote = "corvane-silent-0";
// Bounds on the outside world; nothing waits this long unless something is broken.
constexpr auto kDaemonStart = std::chrono::seconds(15);
constexpr auto kProcessEnd = std::chrono::seconds(15);
constexpr const char* kToolTimeout = "15";
constexpr const char* kDaemonLife = "600";

std::optional<std::string> FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(at, end - at)) / name;
        if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        at = end + 1;
    }
    return std::nullopt;
}

// The program's path; its bare name when it is missing, which then fails to start.
std::string Program(const std::string& name)
{
    return FindProgram(name).value_or(name);
}

std::vector<char*> Argv(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Waits for a child to end; kills it past the bound. Its wait status, or nullopt when it had to be killed.
std::optional<int> Reap(pid_t pid, std::chrono::steady_clock::duration bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
}

// A process with its input and output on pipes of ours.
struct Child {
    pid_t pid = -1;
    int input = -1;    // its stdin
    int output = -1;   // its stdout
};

Child Start(std::vector<std::string> args, const std::string& logFile = "/dev/null")
{
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    Child child;
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> argv = Argv(args);
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (child.pid <= 0) {
        close(in[1]);
        close(out[0]);
        return Child{};
    }
    child.input = in[1];
    child.output = out[0];
    return child;
}

// Kills and reaps a child that the test leaves behind when it stops early.
struct ChildGuard {
    Child& child;
    bool reaped = false;
    ~ChildGuard()
    {
        if (!reaped && child.pid > 0) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }
        for (int fd : {child.input, child.output}) {
            if (fd >= 0)
                close(fd);
        }
    }
};

// All a child printed until it ended (bounded by `timeout`, which the tools are run under).
std::string Run(std::vector<std::string> args)
{
    args.insert(args.begin(), {Program("timeout"), kToolTimeout});
    Child child = Start(std::move(args));
    if (child.pid <= 0)
        return std::string();
    close(child.input);
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(child.output, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    close(child.output);
    Reap(child.pid, kProcessEnd);
    return text;
}

// A daemon started from Debian's own configuration, which loads the settings metadata; no session
// manager is needed for it. Its socket, runtime and configuration folders are the test's own.
class PipeWireDaemon {
public:
    PipeWireDaemon()
    {
        std::string pattern = fs::temp_directory_path().string() + "/corvane-pipewire-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        mDir = pattern;
        fs::create_directories(mDir + "/config");
        // Under timeout, so that a daemon whose test binary died goes too; timeout hands it our SIGTERM.
        std::vector<std::string> args = {Program("timeout"), kDaemonLife, Program("pipewire")};
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + mDir, "XDG_CONFIG_HOME=" + mDir + "/config",
                                        "HOME=" + mDir, "PATH=/usr/bin:/bin"};
        std::vector<char*> argv = Argv(args);
        std::vector<char*> envp = Argv(env);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (mDir + "/log").c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Our clients, the tools included, find the daemon through the runtime folder.
        if (const char* old = std::getenv("PIPEWIRE_RUNTIME_DIR"))
            mOldRuntimeDir = old;
        setenv("PIPEWIRE_RUNTIME_DIR", mDir.c_str(), 1);
        unsetenv("PIPEWIRE_REMOTE");
        const auto deadline = std::chrono::steady_clock::now() + kDaemonStart;
        while (mPid > 0 && std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(mDir + "/pipewire-0") && ForceRate() != kNone) {
                mReady = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ~PipeWireDaemon()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            Reap(mPid, kProcessEnd);
        }
        if (mOldRuntimeDir)
            setenv("PIPEWIRE_RUNTIME_DIR", mOldRuntimeDir->c_str(), 1);
        else
            unsetenv("PIPEWIRE_RUNTIME_DIR");
        if (!mDir.empty())
            fs::remove_all(mDir);
    }

    bool Ready() const { return mReady; }
    std::string Log() const { return mDir + "/log"; }
    std::string Dir() const { return mDir; }

    // clock.force-rate as `pw-metadata -n settings 0` lists it, or kNone.
    static std::string ForceRate()
    {
        const std::string listing = Run({Program("pw-metadata"), "-n", "settings", "0"});
        const std::string key = "key:'clock.force-rate' value:'";
        const size_t at = listing.find(key);
        if (at == std::string::npos)
            return kNone;
        const size_t begin = at + key.size();
        return listing.substr(begin, listing.find('\'', begin) - begin);
    }

    // What another program does: `pw-metadata -n settings 0 clock.force-rate VALUE`.
    static void WriteForceRate(const std::string& value)
    {
        Run({Program("pw-metadata"), "-n", "settings", "0", "clock.force-rate", value});
    }

    // A sink node that stays after pw-cli leaves, on ALSA card `card` as the daemon's ALSA nodes say.
    static void AddCardNode(int card)
    {
        const std::string number = std::to_string(card);
        Run({Program("pw-cli"), "create-node", "adapter",
             "{ factory.name=support.null-audio-sink node.name=corvane-test-card" + number +
                 " media.class=Audio/Sink api.alsa.pcm.card=" + number + " object.linger=true }"});
    }

private:
    std::string mDir;
    pid_t mPid = -1;
    bool mReady = false;
    std::optional<std::string> mOldRuntimeDir;
};

class PipeWireRateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!FindProgram("pipewire"))
            return;
        daemon = new PipeWireDaemon();
        if (daemon->Ready())
            PipeWireDaemon::AddCardNode(kDeckCard);
        silent = new SilentSocket(daemon->Dir() + "/" + kSilentRemote);
    }
    static void TearDownTestSuite()
    {
        delete silent;
        silent = nullptr;
        delete daemon;
        daemon = nullptr;
    }

    void SetUp() override
    {
        if (!daemon)
            GTEST_SKIP() << "No pipewire program: install Debian's pipewire package to run these tests.";
        ASSERT_TRUE(daemon->Ready()) << "pipewire did not offer its settings; its log is " << daemon->Log();
        PipeWireDaemon::WriteForceRate("0");
        ASSERT_EQ(PipeWireDaemon::ForceRate(), "0");
        std::string pattern = fs::temp_directory_path().string() + "/corvane-proc-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data()));
        proc = pattern;
        bed.AddNode("fw1", kDeckGuid);
        bed.AddUnit("fw1.0", "snd-fw-audio");
        bed.AddCard("card1", "fw1.0", "Deck");
    }
    void TearDown() override
    {
        if (!proc.empty())
            fs::remove_all(proc);
    }

    static PipeWireDaemon* daemon;
    static SilentSocket* silent;
    SysfsTestbed bed;
    std::string proc;   // no stream files: the card is idle
    lb::PipeWireSettings settings;
};

PipeWireDaemon* PipeWireRateTest::daemon = nullptr;
SilentSocket* PipeWireRateTest::silent = nullptr;

TEST_F(PipeWireRateTest, ACardIsDrivenWhenTheDaemonHasANodeOnIt)
{
    EXPECT_TRUE(settings.DrivesCard(kDeckCard));
    EXPECT_FALSE(settings.DrivesCard(kOtherCard));
    EXPECT_FALSE(settings.DrivesCard(10 + kDeckCard)) << "the card number is matched whole";
}

enum class Step {
    ForceDeck96k,
    ForceOther96k,
    ForceDeck48k,
    ReleaseDeck,
    ReleaseDeckUnanswered,   // the daemon does not answer the restore
    ReleaseOther,
    OtherProgramWrites,
    EndHold,
};

struct HoldCase {
    const char* what;
    const char* earlier;   // what the daemon held before
    std::vector<std::pair<Step, const char*>> steps;   // each with the value the daemon holds after it
};

TEST_F(PipeWireRateTest, TheLastCardToLetGoPutsTheEarlierValueBackUnlessAnotherProgramWroteOne)
{
    const HoldCase cases[] = {
        {"forced, then closed", "0", {{Step::ForceDeck96k, "96000"}, {Step::ReleaseDeck, "0"}}},
        {"an earlier value other than 0 comes back", "44100",
         {{Step::ForceDeck96k, "96000"}, {Step::ReleaseDeck, "44100"}}},
        {"another program's value stays", "0",
         {{Step::ForceDeck96k, "96000"}, {Step::OtherProgramWrites, "88200"}, {Step::ReleaseDeck, "88200"}}},
        {"a second force keeps the first earlier value", "0",
         {{Step::ForceDeck96k, "96000"}, {Step::ForceDeck48k, "48000"}, {Step::ReleaseDeck, "0"}}},
        {"a force after another program wrote gives its value back", "0",
         {{Step::ForceDeck96k, "96000"}, {Step::OtherProgramWrites, "88200"}, {Step::ForceDeck48k, "48000"},
          {Step::ReleaseDeck, "88200"}}},
        {"two cards: the last to let go", "0",
         {{Step::ForceDeck96k, "96000"}, {Step::ForceOther96k, "96000"}, {Step::ReleaseDeck, "96000"},
          {Step::ReleaseOther, "0"}}},
        {"a card not holding lets nothing go", "0", {{Step::ForceDeck96k, "96000"}, {Step::ReleaseOther, "96000"}}},
        {"the hold's end lets every card go", "0",
         {{Step::ForceDeck96k, "96000"}, {Step::ForceOther96k, "96000"}, {Step::EndHold, "0"}}},
        {"nothing held, nothing written", "44100", {{Step::ReleaseDeck, "44100"}, {Step::EndHold, "44100"}}},
        {"a restore without an answer is owed: the next force keeps the earlier value", "44100",
         {{Step::ForceDeck96k, "96000"}, {Step::ReleaseDeckUnanswered, "96000"}, {Step::ForceDeck48k, "48000"},
          {Step::EndHold, "44100"}}},
        {"a restore without an answer is owed: the end tries it again", "44100",
         {{Step::ForceDeck96k, "96000"}, {Step::ReleaseDeckUnanswered, "96000"}, {Step::EndHold, "44100"}}},
    };
    ASSERT_TRUE(silent->Listening());
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        PipeWireDaemon::WriteForceRate(c.earlier);
        auto hold = std::make_unique<lb::PipeWireRateHold>(settings);
        for (const auto& [step, after] : c.steps) {
            switch (step) {
            case Step::ForceDeck96k:
                ASSERT_EQ(hold->Force(kDeckCard, 96000), 0);
                break;
            case Step::ForceOther96k:
                ASSERT_EQ(hold->Force(kOtherCard, 96000), 0);
                break;
            case Step::ForceDeck48k:
                ASSERT_EQ(hold->Force(kDeckCard, 48000), 0);
                break;
            case Step::ReleaseDeck:
                hold->Release(kDeckCard);
                break;
            case Step::ReleaseDeckUnanswered:
                setenv("PIPEWIRE_REMOTE", kSilentRemote, 1);
                EXPECT_FALSE(hold->Release(kDeckCard));
                unsetenv("PIPEWIRE_REMOTE");
                break;
            case Step::ReleaseOther:
                hold->Release(kOtherCard);
                break;
            case Step::OtherProgramWrites:
                PipeWireDaemon::WriteForceRate("88200");
                break;
            case Step::EndHold:
                hold.reset();
                break;
            }
            EXPECT_EQ(PipeWireDaemon::ForceRate(), after);
        }
    }
}

TEST_F(PipeWireRateTest, ClosingTheUnitPutsTheRateBackAndAnotherCardIsNotForced)
{
    bed.AddNode("fw2", 0x0C0A7E0100060645);
    bed.AddUnit("fw2.0", "snd-fw-audio");
    bed.AddCard("card2", "fw2.0", "DeckSL");
    lb::AlsaAudioDevices devices({bed.SysDir(), proc}, settings);
    platform::AudioDevices* previous = platform::SetAudioDevices(&devices);
    {
        AudioDriver driver;
        ASSERT_TRUE(driver.Open(kDeckGuid));
        // Card 2 has no node of the daemon's: it only takes the rate for its next stream.
        ASSERT_EQ(driver.SetSampleRate(96000), AudioDriver::kSetRateOK);
        EXPECT_EQ(PipeWireDaemon::ForceRate(), "96000");
        driver.Close();
        EXPECT_EQ(PipeWireDaemon::ForceRate(), "0");
        double hz = -1;
        devices.GetNominalSampleRate(kDeckDevice, &hz);
        EXPECT_EQ(hz, 0.0) << "the idle card no longer waits for the forced rate";

        // A second open at the same rate forces it again.
        ASSERT_EQ(driver.SetSampleRate(96000), AudioDriver::kSetRateOK);
        EXPECT_EQ(PipeWireDaemon::ForceRate(), "96000");
    }
    platform::SetAudioDevices(previous);
    EXPECT_EQ(PipeWireDaemon::ForceRate(), "96000") << "the audio devices still hold the rate";
}

TEST_F(PipeWireRateTest, TheAudioDevicesEndingPutsTheRateBack)
{
    {
        lb::AlsaAudioDevices devices({bed.SysDir(), proc}, settings);
        ASSERT_EQ(devices.SetNominalSampleRate(kDeckDevice, 88200), platform::kAudioStatusOK);
        EXPECT_EQ(PipeWireDaemon::ForceRate(), "88200");
    }
    EXPECT_EQ(PipeWireDaemon::ForceRate(), "0");
}

// How the panel's process ends: its Quit (the end of the probe's input) or a signal.
struct Ending {
    const char* what;
    int signal;             // 0: Quit
    bool closeUnanswered;   // the daemon does not answer the restore when the unit closes
};

TEST_F(PipeWireRateTest, TheRateComesBackWhenThePanelQuitsOrIsAskedToEndBySignal)
{
    const Ending endings[] = {
        {"Quit", 0, false},
        {"SIGTERM", SIGTERM, false},
        {"SIGINT", SIGINT, false},
        {"SIGHUP", SIGHUP, false},
        {"Quit, the close's restore unanswered: the end tries it again", 0, true},
        {"SIGTERM, the close's restore unanswered: the end tries it again", SIGTERM, true},
    };
    ASSERT_TRUE(silent->Listening());
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        std::vector<std::string> args = {CORVANE_FORCED_RATE_PROBE, bed.SysDir(), proc, kDeckGuidHex, "96000"};
        if (ending.closeUnanswered)
            args.push_back(kSilentRemote);
        Child probe = Start(args);
        ChildGuard guard{probe};
        ASSERT_GT(probe.pid, 0);
        pollfd ready{probe.output, POLLIN, 0};
        char said[16] = {};
        ASSERT_EQ(poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kProcessEnd).count())), 1);
        ASSERT_GT(read(probe.output, said, sizeof said - 1), 0);
        EXPECT_STREQ(said, "forced\n");
        EXPECT_EQ(PipeWireDaemon::ForceRate(), "96000");

        if (ending.signal) {
            kill(probe.pid, ending.signal);
        } else {
            close(probe.input);
            probe.input = -1;
        }
        const std::optional<int> status = Reap(probe.pid, kProcessEnd);
        guard.reaped = true;
        ASSERT_TRUE(status) << "the probe did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
        EXPECT_EQ(PipeWireDaemon::ForceRate(), "0");
    }
}

} // namespace
