// PipeWire daemons that answer late or never. The hold on the graph rate against a daemon faked by the
// settings it holds: a write whose answer came too late may have landed all the same, and the earlier
// value must still come back. The client against a socket that takes the connection and never speaks:
// each call ends on its own. The tests against a real daemon are in PipeWireRateTest.cpp.
#include "platform/linux/PipeWireRate.h"
#include "platform/linux/PipeWireRateHold.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace lb = platform::linux_backend;

namespace {

constexpr int kCard = 1;

// How the daemon takes the next write (PipeWireRate.h: kNoAnswer leaves open whether it was taken).
enum class Answer {
    InTime,      // taken, answered: 0
    Late,        // taken, but the answer came after the caller gave up: kNoAnswer
    Unsent,      // the connection never got as far as the write: kNoAnswer
    NoSettings,  // the daemon has no settings metadata: kNoSettings, nothing taken
};

class SlowDaemon final : public lb::PipeWireRate {
public:
    bool DrivesCard(int card) override { return card == kCard; }
    int ReadForcedRate(lb::MetadataValue* value) override
    {
        *value = forceRate;
        return 0;
    }
    int WriteForcedRate(const lb::MetadataValue& value) override
    {
        const Answer answer = next;
        next = Answer::InTime;
        if (answer == Answer::InTime || answer == Answer::Late)
            forceRate = value;
        switch (answer) {
        case Answer::InTime:
            return 0;
        case Answer::Late:
        case Answer::Unsent:
            return lb::PipeWireSettings::kNoAnswer;
        case Answer::NoSettings:
            break;
        }
        return lb::PipeWireSettings::kNoSettings;
    }

    // As `pw-metadata -n settings 0` would list the value.
    std::string Value() const { return forceRate.present ? forceRate.value : "(none)"; }

    Answer next = Answer::InTime;
    lb::MetadataValue forceRate;
};

enum class Step { Force96k, Force48k, OtherProgramWrites88200 };

struct Action {
    Step step;
    Answer answer;   // for a force
};

struct SlowCase {
    const char* what;
    std::vector<Action> actions;
    const char* afterTheHold;   // what the daemon holds once the hold has let go
};

TEST(PipeWireRateHold, AForceAnsweredLateIsStillPutBackAndOneNeverSentLeavesTheDaemonAlone)
{
    const char* const earlier = "44100";
    const SlowCase cases[] = {
        {"answered in time", {{Step::Force96k, Answer::InTime}}, earlier},
        {"taken, answered late", {{Step::Force96k, Answer::Late}}, earlier},
        {"never sent, then another program writes",
         {{Step::Force96k, Answer::Unsent}, {Step::OtherProgramWrites88200, Answer::InTime}}, "88200"},
        {"a second force taken, answered late",
         {{Step::Force96k, Answer::InTime}, {Step::Force48k, Answer::Late}}, earlier},
        {"a second force never sent: the first one's value is still ours",
         {{Step::Force96k, Answer::InTime}, {Step::Force48k, Answer::Unsent}}, earlier},
        {"a late force after another program wrote gives its value back",
         {{Step::Force96k, Answer::InTime}, {Step::OtherProgramWrites88200, Answer::InTime},
          {Step::Force48k, Answer::Late}},
         "88200"},
        {"two late forces, both taken",
         {{Step::Force96k, Answer::Late}, {Step::Force48k, Answer::Late}}, earlier},
        {"a daemon without settings: nothing held, then another program writes",
         {{Step::Force96k, Answer::NoSettings}, {Step::OtherProgramWrites88200, Answer::InTime}}, "88200"},
    };
    for (const SlowCase& c : cases) {
        SCOPED_TRACE(c.what);
        SlowDaemon daemon;
        daemon.forceRate = {true, earlier, ""};
        auto hold = std::make_unique<lb::PipeWireRateHold>(daemon);
        for (const Action& action : c.actions) {
            if (action.step == Step::OtherProgramWrites88200) {
                daemon.forceRate = {true, "88200", "Spa:Int"};
                continue;
            }
            daemon.next = action.answer;
            const int result = hold->Force(kCard, action.step == Step::Force96k ? 96000 : 48000);
            const int expected = action.answer == Answer::InTime       ? 0
                                 : action.answer == Answer::NoSettings ? lb::PipeWireSettings::kNoSettings
                                                                       : lb::PipeWireSettings::kNoAnswer;
            EXPECT_EQ(result, expected) << "the caller still hears of the missing answer";
            EXPECT_EQ(hold->Holds(kCard), action.answer != Answer::NoSettings);
        }
        hold.reset();
        EXPECT_EQ(daemon.Value(), c.afterTheHold);
    }
}

// A daemon that takes connections and never speaks: a unix socket listening where a client looks for
// the daemon ($PIPEWIRE_RUNTIME_DIR/pipewire-0 with PIPEWIRE_REMOTE unset, pipewire(1)). The kernel
// completes each connection into the listen queue (listen(2)); nothing ever reads or answers it.
class SilentDaemon {
public:
    SilentDaemon()
    {
        std::string pattern = fs::temp_directory_path().string() + "/corvane-silent-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        mDir = pattern;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = mDir + "/pipewire-0";
        if (path.size() >= sizeof address.sun_path)
            return;
        path.copy(address.sun_path, path.size());
        mSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (mSocket < 0 || bind(mSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(mSocket, 16) != 0)
            return;
        for (const char* name : {"PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE"}) {
            if (const char* old = std::getenv(name))
                mOld.emplace_back(name, old);
        }
        setenv("PIPEWIRE_RUNTIME_DIR", mDir.c_str(), 1);
        unsetenv("PIPEWIRE_REMOTE");
        mListening = true;
    }

    ~SilentDaemon()
    {
        unsetenv("PIPEWIRE_RUNTIME_DIR");
        unsetenv("PIPEWIRE_REMOTE");
        for (const auto& [name, value] : mOld)
            setenv(name.c_str(), value.c_str(), 1);
        if (mSocket >= 0)
            close(mSocket);
        if (!mDir.empty())
            fs::remove_all(mDir);
    }

    SilentDaemon(const SilentDaemon&) = delete;
    SilentDaemon& operator=(const SilentDaemon&) = delete;

    bool Listening() const { return mListening; }

private:
    std::string mDir;
    int mSocket = -1;
    bool mListening = false;
    std::vector<std::pair<std::string, std::string>> mOld;
};

TEST(PipeWireSettings, ADaemonThatNeverAnswersEndsEachCallOnItsOwnAndTheNextCallIsServed)
{
    SilentDaemon daemon;
    ASSERT_TRUE(daemon.Listening());
    lb::PipeWireSettings settings;
    lb::MetadataValue value;
    EXPECT_EQ(settings.ReadForcedRate(&value), lb::PipeWireSettings::kNoAnswer);
    EXPECT_EQ(settings.WriteForcedRate({true, "96000", "Spa:Int"}), lb::PipeWireSettings::kNoAnswer);
    EXPECT_FALSE(settings.DrivesCard(kCard));

    // The silent daemon still holds every connection open: a call is served now only if each of those
    // gave up on its own, rather than leaving its caller to give up on a worker that is stuck for good.
    setenv("PIPEWIRE_REMOTE", "corvane-test-no-such-daemon", 1);
    EXPECT_EQ(settings.ReadForcedRate(&value), lb::PipeWireSettings::kNoDaemon);
}

} // namespace
