#include "MixMatrixTestUnit.h"

#include "model/CorvanePlugin.h"
#include "platform/Clock.h"
#include "platform/FireWireAudio.h"
#include "sim/SimBus.h"
#include "unit/DebugLog.h"
#include "model/ParameterIds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A fresh plugin's first pass after a reset of the current unit: every register and value, split
// into the lists they go out in.
const std::vector<CoeffList> kGoldenFirstPass = {
    {
        {0, 16383}, {1, 16383}, {2, 16383}, {3, 16383}, {4, 16383}, {5, 16383}, {6, 16383},
        {7, 16383}, {8, 16383}, {9, 16383}, {10, 16383}, {11, 16383}, {12, 16383}, {13, 16383},
    },
    {
        {14, 16383}, {15, 16383}, {16, 16383}, {17, 16383}, {18, 16383}, {19, 16383}, {20, 16383},
        {21, 16383}, {22, 16383}, {23, 16383}, {24, 16383}, {25, 16383}, {26, 16383}, {27, 16383},
    },
    {
        {28, 16383}, {29, 16383}, {30, 16383}, {31, 16383}, {32, 16383}, {33, 16383}, {34, 16383},
        {35, 16383}, {36, 16383}, {37, 16383}, {38, 16383}, {39, 16383}, {40, 16383}, {41, 16383},
    },
    {
        {42, 16383}, {43, 16383}, {44, 16383}, {45, 16383}, {46, 16383}, {47, 16383}, {48, 16383},
        {49, 16383}, {50, 16383}, {51, 16383}, {52, 32767}, {54, 32767}, {53, 32767}, {55, 32767},
    },
    {
        {56, 32767}, {59, 32767}, {57, 0}, {60, 0}, {58, 32767}, {61, 32767}, {62, 32767},
        {65, 32767}, {63, 0}, {66, 0}, {64, 32767}, {67, 32767}, {68, 32767}, {71, 32767},
    },
    {
        {69, 0}, {72, 0}, {70, 32767}, {73, 32767}, {74, 32767}, {77, 32767}, {75, 0},
        {78, 0}, {76, 32767}, {79, 32767}, {80, 0}, {81, 0}, {82, 0}, {83, 0},
    },
    {
        {85, 0x11},
    },
};

// Host and observer calls in the order they happened: 'H' for the host, 'O' for the observer.
using Notice = std::pair<char, int>;

class RecordingHost : public PPluginInterface {
public:
    explicit RecordingHost(std::vector<Notice>& log) : mLog(log) {}
    float GetSampleRate() override { return 44100.0f; }
    void ParameterChanged(int index) override { mLog.emplace_back('H', index); }

private:
    std::vector<Notice>& mLog;
};

class RecordingObserver : public Plugin::ParameterObserver {
public:
    explicit RecordingObserver(std::vector<Notice>& log) : mLog(log) {}
    void ParameterChanged(int index) override { mLog.emplace_back('O', index); }

private:
    std::vector<Notice>& mLog;
};

// The log goes to a file of the test's own, read back by Text().
class CapturedLog {
public:
    CapturedLog()
        : mPath(testing::TempDir() + "mixmatrix_log_"
                + testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt"),
          mPreviousMode(DebugLog::GetMode()), mPreviousPath(DebugLog::LogFilePath())
    {
        std::remove(mPath.c_str());
        DebugLog::SetLogFilePath(mPath);
        DebugLog::SetMode(DebugLog::kFile);
    }
    ~CapturedLog()
    {
        DebugLog::SetMode(mPreviousMode);
        DebugLog::SetLogFilePath(mPreviousPath);
        std::remove(mPath.c_str());
    }
    std::string Text() const
    {
        std::ifstream file(mPath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::string mPath;
    int mPreviousMode;
    std::string mPreviousPath;
};

class MixMatrixPass : public testing::Test {
protected:
    MixMatrixPass()
    {
        mPlugin.SetHost(&mHost);
        mPlugin.AddObserver(&mObserver);
        MixMatrix::SetCurrentMixerHook([this] { return mCurrent; });
        mCurrent = &mUnit.Mixer();
    }
    ~MixMatrixPass() override
    {
        mPlugin.RemoveObserver(&mObserver);
        MixMatrix::SetCurrentMixerHook(nullptr);
    }

    // Runs one pass of `unit` and returns what it wrote; it must have read the front panel once.
    std::vector<CoeffList> Pass(MixTestUnit& unit)
    {
        unit.Mixer().Update(&mPlugin);
        EXPECT_EQ(unit.TakeFrontPanelReads(), 1);
        return unit.TakeWrites();
    }
    std::vector<CoeffList> Pass() { return Pass(mUnit); }
    // A first pass, then what a change makes the next pass write.
    std::vector<CoeffList> PassAfter(int index, float value)
    {
        mPlugin.SetParameter(index, value);
        mNotices.clear();
        return Pass();
    }

    static constexpr uint32_t kOtherNode = 0xFFC2;

    platform::VirtualClock mClock;
    platform::ScopedClock mScopedClock{mClock};
    platform::sim::SimBus mBus;
    platform::ScopedFireWireAudio mScopedBus{mBus};
    CorvanePlugin mPlugin;
    std::vector<Notice> mNotices;
    RecordingHost mHost{mNotices};
    RecordingObserver mObserver{mNotices};
    MixTestUnit mUnit{mBus};
    MixMatrix* mCurrent = nullptr;
};

TEST_F(MixMatrixPass, FirstPassSendsAll85ValuesInSixListsOf14AndOneOf1)
{
    EXPECT_EQ(Pass(), kGoldenFirstPass);
    EXPECT_EQ(Pass(), std::vector<CoeffList>{});   // nothing changed: only the front panel is read

    mUnit.Mixer().Reset();
    EXPECT_EQ(Pass(), kGoldenFirstPass);
}

TEST_F(MixMatrixPass, NullPluginDoesNothing)
{
    mUnit.Mixer().Update(nullptr);
    EXPECT_EQ(mUnit.TakeFrontPanelReads(), 0);
    EXPECT_TRUE(mUnit.TakeWrites().empty());
}

struct ChannelRow {
    int channel, level, pan, mute;
};

// Parameter numbers of each input channel, written out per channel.
const ChannelRow kChannelRows[] = {
    {0, 62, 70, 104},   {1, 63, 71, 105},   {2, 64, 72, 106},   {3, 65, 73, 107},   {4, 66, 74, 108},
    {5, 67, 75, 109},   {6, 68, 76, 110},   {7, 69, 77, 111},   {8, 134, 136, 112}, {9, 135, 137, 113},
    {10, 139, 147, 114}, {11, 140, 148, 115}, {12, 141, 149, 116}, {13, 142, 150, 117}, {14, 143, 151, 118},
    {15, 144, 152, 119}, {16, 145, 153, 120}, {17, 146, 154, 121}, {18, 159, 167, 122}, {19, 160, 168, 123},
    {20, 161, 169, 124}, {21, 162, 170, 125}, {22, 163, 171, 126}, {23, 164, 172, 127}, {24, 165, 173, 128},
    {25, 166, 174, 129},
};

TEST_F(MixMatrixPass, EachChannelsLevelPanAndMuteReachOnlyItsTwoRegisters)
{
    Pass();
    for (const ChannelRow& row : kChannelRows) {
        const uint32_t left = 2 * row.channel;
        const uint32_t right = left + 1;
        SCOPED_TRACE(row.channel);
        EXPECT_EQ(PassAfter(row.level, 1.0f), (std::vector<CoeffList>{{{left, 32767}, {right, 32767}}}));
        EXPECT_EQ(PassAfter(row.pan, 0.0f), (std::vector<CoeffList>{{{right, 0}}}));
        // The right gain stays 0: only the left one changes.
        EXPECT_EQ(PassAfter(row.mute, 1.0f), (std::vector<CoeffList>{{{left, 0}}}));
        // Back to the defaults, so no other channel is disturbed.
        mPlugin.SetParameter(row.level, 0.5f);
        mPlugin.SetParameter(row.pan, 0.5f);
        mPlugin.SetParameter(row.mute, 0.0f);
        EXPECT_EQ(Pass(), (std::vector<CoeffList>{{{left, 16383}, {right, 16383}}}));
    }
}

TEST_F(MixMatrixPass, AChangeThatLeavesTheGainAloneSendsNothing)
{
    Pass();
    // A muted channel: moving its level changes no gain.
    mPlugin.SetParameter(Param::kInput1Mute, 1.0f);
    Pass();
    EXPECT_EQ(PassAfter(62, 0.9f), std::vector<CoeffList>{});
    // Below the centre the left law stays 1: a pan from 0.5 to 0.2 changes only the right gain.
    EXPECT_EQ(PassAfter(71, 0.2f), (std::vector<CoeffList>{{{3, 6553}}}));
}

struct PairRow {
    int balance, selector;
    CoeffList balanceZero;   // balance 0: playback 0, which the selector off puts in the first source
};

const PairRow kPairRows[] = {
    {53, -1, {{52, 0}, {54, 0}}},
    {54, 55, {{56, 0}, {59, 0}}},
    {56, 57, {{62, 0}, {65, 0}}},
    {58, 59, {{68, 0}, {71, 0}}},
    {60, 61, {{74, 0}, {77, 0}}},
};

TEST_F(MixMatrixPass, EachPairsBalanceAndSelectorReachItsRegisters)
{
    Pass();
    for (const PairRow& row : kPairRows) {
        SCOPED_TRACE(row.balance);
        EXPECT_EQ(PassAfter(row.balance, 0.0f), std::vector<CoeffList>{row.balanceZero});
        // Playback at 0 moves to the second source, which held 0: nothing changes.
        if (row.selector >= 0) {
            EXPECT_EQ(PassAfter(row.selector, 1.0f), std::vector<CoeffList>{});
            mPlugin.SetParameter(row.selector, 0.0f);
        }
        mPlugin.SetParameter(row.balance, 0.5f);
        Pass();
    }
}

TEST_F(MixMatrixPass, SelectorChoosesWhichRunOfAPairCarriesPlayback)
{
    mPlugin.SetParameter(Param::kBalanceOutputs34, 1.0f);   // outputs 3+4: playback only
    std::vector<CoeffList> lists = Pass();
    ASSERT_GE(lists.size(), 5u);
    EXPECT_EQ(CoeffList(lists[4].begin(), lists[4].begin() + 6),
              (CoeffList{{56, 32767}, {59, 32767}, {57, 0}, {60, 0}, {58, 0}, {61, 0}}));

    mPlugin.SetParameter(Param::kPlaybackSourceOutputs34, 1.0f);
    mUnit.Mixer().Reset();
    lists = Pass();
    ASSERT_GE(lists.size(), 5u);
    EXPECT_EQ(CoeffList(lists[4].begin(), lists[4].begin() + 6),
              (CoeffList{{56, 0}, {59, 0}, {57, 32767}, {60, 32767}, {58, 0}, {61, 0}}));
}

TEST_F(MixMatrixPass, OutputWordsCarryLevelAndFlagsOfEachStrip)
{
    mUnit.SetFrontPanel(0, 1, 1);     // the buttons agree with 12 and 16
    mPlugin.SetParameter(Param::kMuteOutputs12, 1.0f);   // 1+2: mute and dim at level 1
    mPlugin.SetParameter(Param::kDimOutputs12, 1.0f);
    mPlugin.SetParameter(Param::kOutputLevel34, 0.0f);   // 3+4: level 0 with pad
    mPlugin.SetParameter(Param::kPadOutputs34, 1.0f);
    mPlugin.SetParameter(Param::kOutputLevel56, 0.25f);   // 5+6
    mPlugin.SetParameter(Param::kDimOutputs78, 1.0f);     // 7+8: dim at level 0.5
    mPlugin.SetParameter(Param::kOutputLevel78, 0.5f);
    mPlugin.SetParameter(Param::kMuteOutputs78, 1.0f);   // and mute
    Pass();
    EXPECT_EQ(mUnit.Register(80), 0x11000000u);
    EXPECT_EQ(mUnit.Register(81), 0x0800007Fu);
    EXPECT_EQ(mUnit.Register(82), 0x00000015u);
    EXPECT_EQ(mUnit.Register(83), 0x1100000Bu);
}

TEST_F(MixMatrixPass, HardwareControlFlagWithTheKnobAtZero)
{
    mUnit.SetFrontPanel(0, 0, 0);
    Pass();
    mPlugin.SetParameter(Param::kPadOutputs12, 1.0f);
    mPlugin.SetParameter(Param::kHardwareControl12, 1.0f);
    // The knob at 0 pulls the level to 0 in the same pass.
    EXPECT_EQ(Pass(), (std::vector<CoeffList>{{{80, 0x0C00007F}}}));
}

TEST_F(MixMatrixPass, LinkWordFollowsTheLinkParameter)
{
    Pass();
    EXPECT_EQ(PassAfter(24, 1.0f), (std::vector<CoeffList>{{{85, 0x1FF}}}));
    EXPECT_EQ(PassAfter(24, 0.0f), (std::vector<CoeffList>{{{85, 0x11}}}));
    EXPECT_EQ(PassAfter(24, 0.1f), std::vector<CoeffList>{});   // on means above 0.1
}

TEST_F(MixMatrixPass, OutOfRangeAndNaNInputsAreClampedAndSentOnce)
{
    Pass();
    mPlugin.SetParameter(Param::kInput1MixLevel, 1.7f);        // level above 1
    mPlugin.SetParameter(Param::kInput1MixPan, kNaN);          // pan: NaN is hard left
    mPlugin.SetParameter(Param::kSPDIFInput2Mute, -4.0f);      // S/PDIF 2 mute below 0: not muted
    mPlugin.SetParameter(Param::kSPDIFInput2MixLevel, kNaN);   // S/PDIF 2 level: NaN is silence
    mPlugin.SetParameter(Param::kBalanceSPDIFOutputs, 2.5f);   // S/PDIF output balance: playback only
    mPlugin.SetParameter(Param::kOutputLevel12, -0.5f);        // output level below 0: fully attenuated
    mPlugin.SetParameter(Param::kOutputLevel34, kNaN);
    EXPECT_EQ(Pass(), (std::vector<CoeffList>{{{0, 32767}, {1, 0}, {18, 0}, {19, 0}, {76, 0}, {79, 0},
                                               {80, 0x7F}, {81, 0x7F}}}));
    EXPECT_EQ(Pass(), std::vector<CoeffList>{});   // NaN does not make a value differ every pass
}

TEST_F(MixMatrixPass, KnobIsCopiedIntoLevelsUnderHardwareControlTellingObserversOnly)
{
    mUnit.SetFrontPanel(0xABCD0099, 0, 0);   // only the low byte counts: 153 / 255 = 0.6
    mPlugin.SetParameter(Param::kHardwareControl78, 1.0f);   // 7+8 follows the knob from the first pass on
    mPlugin.SetParameter(Param::kOutputLevel34, 0.3f);       // 3+4 does not follow it
    Pass();
    mPlugin.SetParameter(Param::kHardwareControl12, 1.0f);   // now 1+2 follows it too
    mPlugin.SetParameter(Param::kOutputLevel12, 0.5f);
    mNotices.clear();

    const std::vector<CoeffList> lists = Pass();
    EXPECT_EQ(mPlugin.GetParameter(Param::kOutputLevel12), 153.0f / 255.0f);
    EXPECT_EQ(mPlugin.GetParameter(Param::kOutputLevel34), 0.3f);
    EXPECT_EQ(mPlugin.GetParameter(Param::kOutputLevel78), 153.0f / 255.0f);
    // 23 already matched the knob and is left alone.
    EXPECT_EQ(mNotices, (std::vector<Notice>{{'O', 20}}));
    // The word is computed from the knob's value in the same pass.
    EXPECT_EQ(lists, (std::vector<CoeffList>{{{80, 0x04000008}}}));
}

TEST_F(MixMatrixPass, NaNLevelUnderHardwareControlIsReplacedByTheKnob)
{
    mUnit.SetFrontPanel(255, 0, 0);
    mPlugin.SetParameter(Param::kHardwareControl34, 1.0f);
    mPlugin.SetParameter(Param::kOutputLevel34, kNaN);
    Pass();
    EXPECT_EQ(mPlugin.GetParameter(Param::kOutputLevel34), 1.0f);
}

TEST_F(MixMatrixPass, FailedFrontPanelReadBeforeAnyReadingCopiesNoKnob)
{
    CapturedLog log;
    mUnit.SetFrontPanel(0, 1, 1);
    mUnit.FailFrontPanelReads(true);
    mPlugin.SetParameter(Param::kHardwareControl12, 1.0f);
    Pass();
    EXPECT_EQ(mPlugin.GetParameter(Param::kOutputLevel12), 1.0f);
    EXPECT_EQ(mPlugin.GetParameter(Param::kDimOutputs12), 0.0f);
    EXPECT_EQ(mPlugin.GetParameter(Param::kMuteOutputs12), 0.0f);
    EXPECT_EQ(log.Text(), "GetValues() failed in MixMatrix::ReadHWControls()\n");
}

TEST_F(MixMatrixPass, FailedFrontPanelReadKeepsThePreviousReading)
{
    mUnit.SetFrontPanel(51, 0, 0);   // 0.2
    mPlugin.SetParameter(Param::kHardwareControl12, 1.0f);
    Pass();
    mUnit.SetFrontPanel(255, 1, 1);
    mUnit.FailFrontPanelReads(true);
    mPlugin.SetParameter(Param::kOutputLevel12, 0.9f);
    Pass();
    EXPECT_EQ(mPlugin.GetParameter(Param::kOutputLevel12), 51.0f / 255.0f);
    EXPECT_EQ(mPlugin.GetParameter(Param::kDimOutputs12), 0.0f);
}

struct ButtonRow {
    const char* name;
    uint32_t dim, mute;
    bool link;
    std::vector<int> changed;   // in order, each set to 1.0 and told to the host, then the observer
};

const ButtonRow kButtonRows[] = {
    {"dim", 1, 0, false, {16}},
    {"dim linked", 1, 0, true, {16, 17, 18, 19}},
    {"mute", 0, 1, false, {12}},
    {"mute linked", 0, 7, true, {12, 13, 14, 15}},
    {"both linked", 1, 1, true, {16, 17, 18, 19, 12, 13, 14, 15}},
};

TEST_F(MixMatrixPass, FrontPanelDimAndMuteGoThroughTheHostToTheLinkedPairs)
{
    for (const ButtonRow& row : kButtonRows) {
        SCOPED_TRACE(row.name);
        MixTestUnit unit{mBus, kOtherNode};
        CorvanePlugin plugin;
        plugin.SetHost(&mHost);
        plugin.AddObserver(&mObserver);
        mCurrent = &unit.Mixer();
        plugin.SetParameter(Param::kLinkOutputLevels, row.link ? 1.0f : 0.0f);
        unit.SetFrontPanel(0, row.dim, row.mute);
        mNotices.clear();

        unit.Mixer().Update(&plugin);
        std::vector<Notice> expected;
        for (int index : row.changed) {
            expected.emplace_back('H', index);
            expected.emplace_back('O', index);
            EXPECT_EQ(plugin.GetParameter(index), 1.0f) << index;
        }
        EXPECT_EQ(mNotices, expected);
        plugin.RemoveObserver(&mObserver);
    }
}

TEST_F(MixMatrixPass, ReleasedButtonClearsAndOnlyTheFirstPairIsCompared)
{
    mPlugin.SetParameter(Param::kLinkOutputLevels, 1.0f);
    mPlugin.SetParameter(Param::kDimOutputs12, 1.0f);   // dim 1+2 on, the others off: the button matches 16
    mUnit.SetFrontPanel(0, 1, 0);
    mNotices.clear();
    Pass();
    EXPECT_EQ(mNotices, std::vector<Notice>{});
    EXPECT_EQ(mPlugin.GetParameter(Param::kDimOutputs34), 0.0f);

    mUnit.SetFrontPanel(0, 0, 0);
    const std::vector<CoeffList> lists = Pass();
    EXPECT_EQ(mNotices, (std::vector<Notice>{{'H', 16}, {'O', 16}, {'H', 17}, {'O', 17}, {'H', 18}, {'O', 18},
                                             {'H', 19}, {'O', 19}}));
    for (int index = 16; index <= 19; ++index)
        EXPECT_EQ(mPlugin.GetParameter(index), 0.0f) << index;
    // The flags follow in the same pass.
    EXPECT_EQ(lists, (std::vector<CoeffList>{{{80, 0}}}));
}

TEST_F(MixMatrixPass, UnitNeverCurrentSendsZeroWordsAfterEachReset)
{
    MixTestUnit other{mBus, kOtherNode};
    EXPECT_EQ(Pass(other), (std::vector<CoeffList>{{{80, 0}, {81, 0}, {82, 0}, {83, 0}, {85, 0}}}));
    EXPECT_EQ(Pass(other), std::vector<CoeffList>{});
    // A front-panel press on a unit that is not current changes nothing in the model.
    other.SetFrontPanel(0, 1, 1);
    mPlugin.SetParameter(Param::kHardwareControl12, 1.0f);
    mNotices.clear();
    EXPECT_EQ(Pass(other), std::vector<CoeffList>{});
    EXPECT_EQ(mNotices, std::vector<Notice>{});

    other.Mixer().Reset();
    EXPECT_EQ(Pass(other), (std::vector<CoeffList>{{{80, 0}, {81, 0}, {82, 0}, {83, 0}, {85, 0}}}));
}

TEST_F(MixMatrixPass, UnitNoLongerCurrentKeepsSendingItsLastOutputSettings)
{
    mPlugin.SetParameter(Param::kLinkOutputLevels, 1.0f);
    mPlugin.SetParameter(Param::kOutputLevel12, 0.5f);
    Pass();
    MixTestUnit other{mBus, kOtherNode};
    mCurrent = &other.Mixer();
    mPlugin.SetParameter(Param::kOutputLevel12, 0.25f);
    mPlugin.SetParameter(Param::kInput1MixLevel, 1.0f);
    EXPECT_EQ(Pass(), std::vector<CoeffList>{});

    mUnit.Mixer().Reset();
    EXPECT_EQ(Pass(), (std::vector<CoeffList>{{{80, 0x0B}, {81, 0}, {82, 0}, {83, 0}, {85, 0x1FF}}}));
}

TEST_F(MixMatrixPass, NoHookMeansNoMixerIsCurrent)
{
    MixMatrix::SetCurrentMixerHook(nullptr);
    EXPECT_EQ(Pass(), (std::vector<CoeffList>{{{80, 0}, {81, 0}, {82, 0}, {83, 0}, {85, 0}}}));
}

TEST_F(MixMatrixPass, FailedListIsLoggedOnceTheOthersStillGoAndItIsResentNextPass)
{
    CapturedLog log;
    mUnit.FailNextLists(1);
    const std::vector<CoeffList> lists = Pass();
    EXPECT_EQ(lists, kGoldenFirstPass);   // all seven lists were tried
    EXPECT_EQ(log.Text(), "SetValues() failed in MixMatrix::StreamAVC()\n");
    EXPECT_EQ(mUnit.Register(0), 0u);
    EXPECT_EQ(mUnit.Register(14), 16383u);
    EXPECT_EQ(mUnit.Register(85), 0x11u);

    EXPECT_EQ(Pass(), std::vector<CoeffList>{kGoldenFirstPass[0]});
    EXPECT_EQ(mUnit.Register(0), 16383u);
    EXPECT_EQ(Pass(), std::vector<CoeffList>{});
    EXPECT_EQ(log.Text(), "SetValues() failed in MixMatrix::StreamAVC()\n");
}

TEST_F(MixMatrixPass, FailedChangeIsResentUntilItGoesThrough)
{
    Pass();
    mUnit.FailNextLists(2);
    EXPECT_EQ(PassAfter(62, 1.0f), (std::vector<CoeffList>{{{0, 32767}, {1, 32767}}}));
    EXPECT_EQ(Pass(), (std::vector<CoeffList>{{{0, 32767}, {1, 32767}}}));
    // Back to the value the unit had before the failures: the unit may hold either, so it is sent.
    EXPECT_EQ(PassAfter(62, 0.5f), (std::vector<CoeffList>{{{0, 16383}, {1, 16383}}}));
    EXPECT_EQ(mUnit.Register(0), 16383u);
    EXPECT_EQ(Pass(), std::vector<CoeffList>{});
}

} // namespace
