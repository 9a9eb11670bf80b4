// The user's mutes and solos through everything that lends or takes back a layout, loads a file, switches
// the unit or quits, at every rate, with the ADAT inputs on and switched off: the real layouts react as
// they do on screen (the ADAT lamps write the enables while a group is unavailable), and nothing of that
// may cost the user a mute, a solo or what the defaults file keeps.
#include "AppFixture.h"
#include "PanelRig.h"
#include "protocol/Registers.h"

#include "app/MixFile.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

enum class Event { kDialogCancelled, kMixFileLoaded, kUnitSwitchedAndBack, kFloatHandOver, kQuitAndRestart };

const char* EventName(Event event)
{
    switch (event) {
    case Event::kDialogCancelled:
        return "DialogCancelled";
    case Event::kMixFileLoaded:
        return "MixFileLoaded";
    case Event::kUnitSwitchedAndBack:
        return "UnitSwitchedAndBack";
    case Event::kFloatHandOver:
        return "FloatHandOver";
    case Event::kQuitAndRestart:
        break;
    }
    return "QuitAndRestart";
}

constexpr int kOutputSolo = 8;
constexpr int kOutputMute = 12;
constexpr int kInputSolo = 78;
constexpr int kInputMute = 104;
constexpr int kSaveSettingsFile = 37;
constexpr int kLoadSettingsFile = 36;
constexpr int kFloatWindowMode = 38;
constexpr int kSettle = 17;   // heartbeat passes: two reconnection rounds

// The state the user leaves, as edits: plain mutes of analogue input 3, S/PDIF input 1, ADAT 1 input 2 and
// ADAT 2 input 5, of outputs 3+4; outputs 7+8 soloed; with an input solo, analogue input 2 soloed as well.
// Solos and mutes as they must read, member 0 first.
struct Mix {
    std::string outputSolos;
    std::string outputMutes;
    std::string inputSolos;
    std::string inputMutes;

    bool operator==(const Mix&) const = default;
};

void PrintTo(const Mix& m, std::ostream* os)
{
    *os << "outputs " << m.outputSolos << "/" << m.outputMutes << ", inputs " << m.inputSolos << "/" << m.inputMutes;
}

const Mix kLeftWithoutInputSolo{"0001", "1110", "00000000000000000000000000", "00100000100100000000001000"};
const Mix kLeftWithInputSolo{"0001", "1110", "01000000000000000000000000", "10111111111111111111111111"};
// With every solo released again, the plain mutes are what remains.
const Mix kPlain{"0000", "0100", "00000000000000000000000000", "00100000100100000000001000"};

template <class Value>
Mix Read(Value value)
{
    auto bits = [&](int first, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += value(first + i) != 0.0f ? '1' : '0';
        return text;
    };
    return {bits(kOutputSolo, 4), bits(kOutputMute, 4), bits(kInputSolo, 26), bits(kInputMute, 26)};
}

using Case = std::tuple<int, bool, Event, bool>;   // rate, ADATs switched off, event, input solo

class KeepTheMixTest : public RigTest, public ::testing::WithParamInterface<Case> {
protected:

    int Rate() const { return std::get<0>(GetParam()); }
    bool ADATsOff() const { return std::get<1>(GetParam()); }
    Event TheEvent() const { return std::get<2>(GetParam()); }
    bool InputSolo() const { return std::get<3>(GetParam()); }

    void SetUp() override
    {
        // Two units alike; the second is only there to be switched to.
        MakeWorld(Scenario({UnitSpec(42, true, Rate()), UnitSpec(43, true, Rate())}));
        for (size_t unit : {0u, 1u})
            World().Unit(unit).SetCoefficient(COEFF_REDUCED_AVC_MODEL, ADATsOff() ? 1u : 0u);
        mRig.Start();
        mRig.Passes(kSettle);
    }

    void LeaveTheMix()
    {
        for (int input : {2, 8, 11, 22})
            mRig.Edit(kInputMute + input, 1.0f);
        mRig.Edit(kOutputMute + 1, 1.0f);
        mRig.Edit(kOutputSolo + 3, 1.0f);
        if (InputSolo())
            mRig.Edit(kInputSolo + 1, 1.0f);
        mRig.Passes(kSettle);
    }
    Mix Left() const { return InputSolo() ? kLeftWithInputSolo : kLeftWithoutInputSolo; }
    Mix Model() { return Read([this](int i) { return mRig.Get(i); }); }


    void Happen(Event event)
    {
        switch (event) {
        case Event::kDialogCancelled:
            mRig.chosenFile.reset();
            Press(kSaveSettingsFile);
            Press(kLoadSettingsFile);
            break;
        case Event::kMixFileLoaded:
            mRig.chosenFile = TempPath("session.cvdck");
            Press(kSaveSettingsFile);
            Press(kLoadSettingsFile);
            break;
        case Event::kUnitSwitchedAndBack:
            mRig.App().SelectUnit(1);
            mRig.Passes(kSettle);
            mRig.App().SelectUnit(0);
            break;
        case Event::kFloatHandOver:
            mRig.Edit(kFloatWindowMode, 1.0f);
            ASSERT_EQ(mRig.Attached(), &mRig.Window(AppFrame::kFloat));
            mRig.Passes(kSettle);
            mRig.Edit(kFloatWindowMode, 0.0f);
            ASSERT_EQ(mRig.Attached(), &mRig.Window(AppFrame::kMain));
            break;
        case Event::kQuitAndRestart:
            mRig.Quit();
            mRig.Start();
            break;
        }
        mRig.Passes(kSettle);
    }

    Mix DefaultsFile()
    {
        std::vector<float> values;
        const std::vector<uint8_t> bytes = FileBytes(DefaultsOf(0));
        EXPECT_EQ(MixFile::Read(bytes, bytes.size(), 102, 1, 181, &values), MixFile::ReadResult::kValues);
        values.resize(181);
        return Read([&](int i) { return values[static_cast<size_t>(i)]; });
    }
};

TEST_P(KeepTheMixTest, MutesAndSolosSurviveAndTheDefaultsFileKeepsThem)
{
    LeaveTheMix();
    ASSERT_EQ(Model(), Left()) << "the edits themselves";

    Happen(TheEvent());
    EXPECT_EQ(Model(), Left()) << "after the event";

    // The mutes saved under the solos are the plain ones. A restart starts with nothing saved (they are no
    // part of any file), so a solo that came from the defaults file has nothing of the user's to put back.
    if (TheEvent() != Event::kQuitAndRestart) {
        if (InputSolo())
            mRig.Edit(kInputSolo + 1, 0.0f);
        mRig.Edit(kOutputSolo + 3, 0.0f);
        EXPECT_EQ(Model(), kPlain) << "with the solos released";
        mRig.Edit(kOutputSolo + 3, 1.0f);
        if (InputSolo())
            mRig.Edit(kInputSolo + 1, 1.0f);
        ASSERT_EQ(Model(), Left());
    }

    mRig.Quit();
    EXPECT_EQ(DefaultsFile(), Left()) << "the defaults file written at quit";
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::to_string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_ADATsOff_" : "_ADATsOn_") +
           EventName(std::get<2>(info.param)) + (std::get<3>(info.param) ? "_InputSolo" : "");
}

INSTANTIATE_TEST_SUITE_P(EveryRate, KeepTheMixTest,
                         ::testing::Combine(::testing::Values(44100, 48000, 88200, 96000, 176400, 192000),
                                            ::testing::Bool(),
                                            ::testing::Values(Event::kDialogCancelled, Event::kMixFileLoaded,
                                                              Event::kUnitSwitchedAndBack, Event::kFloatHandOver,
                                                              Event::kQuitAndRestart),
                                            ::testing::Bool()),
                         CaseName);

} // namespace
