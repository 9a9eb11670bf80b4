// PipeWire daemons that answer late or never. The hold on the graph rate against a daemon faked by the
// settings it holds: a write whose answer came too late may have landed all the same, a restore that got
// no answer is still owed, and the earlier value must still come back. The client against a socket that
// takes the connection and never speaks: each call ends on its own. The tests against a real daemon are
// in PipeWireRateTest.cpp.
#include "SilentSocket.h"
#include "platform/linux/PipeWireRate.h"
#include "platform/linux/PipeWireRateHold.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace lb = platform::linux_backend;

namespace {

constexpr int kCard = 1;
constexpr int kOtherCard = 2;

// How the daemon takes the next read or write (PipeWireRate.h: kNoAnswer leaves open whether a write
// was taken).
enum class Answer {
    InTime,      // taken, answered: 0
    Late,        // taken, but the answer came after the caller gave up: kNoAnswer
    Unsent,      // the connection never got as far as the call: kNoAnswer
    NoSettings,  // the daemon has no settings metadata: kNoSettings, nothing taken
};

int Code(Answer answer)
{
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

// The daemon's "settings" metadata as its clients see it:
// - it holds one value per key, shared by every client that binds it, so the last write of any client is
//   what the next read lists (pw-metadata(1): "The metadata is shared between all applications binding
//   to the same metadata object");
// - a read changes nothing;
// - a write that was sent is handled whether or not its client waits for the answer: the daemon handles
//   methods in order and the answer is only the round trip's done event (pw_core_methods::sync,
//   pipewire/core.h: "methods are handled in-order and events are delivered in-order").
class SlowDaemon final : public lb::PipeWireRate {
public:
    bool DrivesCard(int card) override { return card == kCard || card == kOtherCard; }
    int ReadForcedRate(lb::MetadataValue* value) override
    {
        const Answer answer = Take(nextRead);
        if (answer == Answer::InTime)
            *value = forceRate;
        return Code(answer);
    }
    int WriteForcedRate(const lb::MetadataValue& value) override
    {
        const Answer answer = Take(nextWrite);
        if (answer == Answer::InTime || answer == Answer::Late)
            forceRate = value;
        return Code(answer);
    }

    // As `pw-metadata -n settings 0` would list the value.
    std::string Value() const { return forceRate.present ? forceRate.value : "(none)"; }

    Answer nextRead = Answer::InTime;
    Answer nextWrite = Answer::InTime;
    lb::MetadataValue forceRate;

private:
    static Answer Take(Answer& next)
    {
        const Answer answer = next;
        next = Answer::InTime;
        return answer;
    }
};

enum class Step {
    Force96k,
    Force48k,
    ForceOtherCard96k,
    Release,
    ReleaseOtherCard,
    OtherProgramWrites88200,
    OtherProgramWrites96000,
    End,   // the hold goes, as at quit
};

// A step and how the daemon answers the read and the write it makes, if it makes them.
struct Action {
    Step step;
    Answer write = Answer::InTime;
    Answer read = Answer::InTime;
};

struct SlowCase {
    const char* what;
    std::vector<Action> actions;
    const char* afterTheHold;   // what the daemon holds once the hold has gone
};

void Play(const SlowCase& c, const char* earlier)
{
    SlowDaemon daemon;
    daemon.forceRate = {true, earlier, ""};
    auto hold = std::make_unique<lb::PipeWireRateHold>(daemon);
    std::set<int> held;
    for (const Action& action : c.actions) {
        daemon.nextRead = action.read;
        daemon.nextWrite = action.write;
        std::optional<std::pair<int, uint32_t>> force;
        switch (action.step) {
        case Step::Force96k:
            force = {kCard, 96000};
            break;
        case Step::Force48k:
            force = {kCard, 48000};
            break;
        case Step::ForceOtherCard96k:
            force = {kOtherCard, 96000};
            break;
        case Step::Release:
            hold->Release(kCard);
            held.erase(kCard);
            break;
        case Step::ReleaseOtherCard:
            hold->Release(kOtherCard);
            held.erase(kOtherCard);
            break;
        case Step::OtherProgramWrites88200:
            daemon.forceRate = {true, "88200", "Spa:Int"};
            break;
        case Step::OtherProgramWrites96000:
            daemon.forceRate = {true, "96000", "Spa:Int"};
            break;
        case Step::End:
            hold.reset();
            break;
        }
        if (force) {
            const auto [card, hz] = *force;
            const int expected = action.read != Answer::InTime ? Code(action.read) : Code(action.write);
            EXPECT_EQ(hold->Force(card, hz), expected) << "the caller still hears of the missing answer";
            if (action.read == Answer::InTime && action.write != Answer::NoSettings)
                held.insert(card);
        }
        if (hold) {
            EXPECT_EQ(hold->Holds(kCard), held.count(kCard) != 0);
            EXPECT_EQ(hold->Holds(kOtherCard), held.count(kOtherCard) != 0);
        }
    }
    daemon.nextRead = Answer::InTime;
    daemon.nextWrite = Answer::InTime;
    hold.reset();
    EXPECT_EQ(daemon.Value(), c.afterTheHold);
}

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
        {"after a force answered in time, another program's value equal to an earlier force of ours stays",
         {{Step::Force96k}, {Step::Force48k}, {Step::OtherProgramWrites96000}}, "96000"},
        {"after a late force, of the earlier ones only the value the daemon showed is still ours",
         {{Step::Force96k}, {Step::Force48k, Answer::Late}, {Step::Force48k, Answer::Late},
          {Step::OtherProgramWrites96000}},
         "96000"},
    };
    for (const SlowCase& c : cases) {
        SCOPED_TRACE(c.what);
        Play(c, earlier);
    }
}

// The panel lets go and forces again on every change of rate, and lets go at quit: a restore that got no
// answer is still owed then, and the value from before our first force is the one to come back.
TEST(PipeWireRateHold, ARestoreWithoutAnAnswerIsOwedUntilTheNextForceOrTheEnd)
{
    const char* const earlier = "44100";
    const SlowCase cases[] = {
        {"the restore's read unanswered, so its write never sent, then 96000 -> 48000",
         {{Step::Force96k}, {.step = Step::Release, .read = Answer::Unsent}, {Step::Force48k}}, earlier},
        {"the restore's write never sent, then another force",
         {{Step::Force96k}, {Step::Release, Answer::Unsent}, {Step::Force48k}}, earlier},
        {"the restore's write taken, answered late, then another force",
         {{Step::Force96k}, {Step::Release, Answer::Late}, {Step::Force48k}}, earlier},
        {"the restore's read unanswered, then the end alone",
         {{Step::Force96k}, {.step = Step::Release, .read = Answer::Unsent}, {Step::End}}, earlier},
        {"the restore's write never sent, then the end alone",
         {{Step::Force96k}, {Step::Release, Answer::Unsent}, {Step::End}}, earlier},
        {"the end's retry unanswered too: nothing more to do",
         {{Step::Force96k}, {.step = Step::Release, .read = Answer::Unsent},
          {.step = Step::End, .read = Answer::Unsent}},
         "96000"},
        {"the next force's read unanswered: nothing forced, the end still owes the restore",
         {{Step::Force96k}, {.step = Step::Release, .read = Answer::Unsent},
          {.step = Step::Force48k, .read = Answer::Unsent}},
         earlier},
        {"the next force not taken: the end still owes the restore",
         {{Step::Force96k}, {.step = Step::Release, .read = Answer::Unsent}, {Step::Force48k, Answer::NoSettings}},
         earlier},
        {"the next force answered late, then the end",
         {{Step::Force96k}, {.step = Step::Release, .read = Answer::Unsent}, {Step::Force48k, Answer::Late}},
         earlier},
        {"another program writes while the restore is owed: its value stays",
         {{Step::Force96k}, {.step = Step::Release, .read = Answer::Unsent}, {Step::OtherProgramWrites88200}},
         "88200"},
        {"another program writes while the restore is owed, then a force: its value comes back",
         {{Step::Force96k}, {.step = Step::Release, .read = Answer::Unsent}, {Step::OtherProgramWrites88200},
          {Step::Force48k}},
         "88200"},
        {"an owed restore, a force answered in time, then another program's value equal to our first",
         {{Step::Force96k}, {.step = Step::Release, .read = Answer::Unsent}, {Step::Force48k},
          {Step::OtherProgramWrites96000}},
         "96000"},
        {"a restore answered in time owes nothing: another program's value equal to ours stays",
         {{Step::Force96k}, {Step::Release}, {Step::OtherProgramWrites96000}, {Step::Force48k}}, "96000"},
        {"a restore that found another program's value owes nothing",
         {{Step::Force96k}, {Step::OtherProgramWrites88200}, {Step::Release}, {Step::OtherProgramWrites96000},
          {Step::Force48k}},
         "96000"},
        {"the restore's write unanswered after a late force: only the value the daemon showed is ours",
         {{Step::Force96k}, {Step::Force48k, Answer::Late}, {Step::Release, Answer::Unsent},
          {Step::OtherProgramWrites96000}},
         "96000"},
        {"the restore's write unanswered, then another force answered late: the earlier value comes back",
         {{Step::Force96k}, {Step::Release, Answer::Unsent}, {Step::Force48k, Answer::Late}}, earlier},
        {"two cards: the last to let go owes the restore",
         {{Step::Force96k}, {Step::ForceOtherCard96k}, {Step::Release},
          {.step = Step::ReleaseOtherCard, .read = Answer::Unsent}, {Step::Force48k}},
         earlier},
        {"the restore owed from one card, the next force on the other",
         {{Step::Force96k}, {.step = Step::Release, .read = Answer::Unsent}, {Step::ForceOtherCard96k}}, earlier},
    };
    for (const SlowCase& c : cases) {
        SCOPED_TRACE(c.what);
        Play(c, earlier);
    }
}

// A daemon that never answers, alone in a runtime folder of its own that the client is pointed at.
class SilentDaemon {
public:
    SilentDaemon()
    {
        std::string pattern = fs::temp_directory_path().string() + "/corvane-silent-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        mDir = pattern;
        mSocket.emplace(mDir + "/pipewire-0");
        if (!mSocket->Listening())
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
        mSocket.reset();
        if (!mDir.empty())
            fs::remove_all(mDir);
    }

    SilentDaemon(const SilentDaemon&) = delete;
    SilentDaemon& operator=(const SilentDaemon&) = delete;

    bool Listening() const { return mListening; }

private:
    std::string mDir;
    std::optional<SilentSocket> mSocket;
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
