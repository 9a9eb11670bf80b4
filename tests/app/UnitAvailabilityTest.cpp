// ADAT availability and the model flag describe the unit in use: set from it before any layout is lent,
// and again after every load, never taken from a file, which describes some earlier unit.
#include "PanelRig.h"

#include "ZEL/PPlugIn.h"
#include "app/MixFile.h"
#include "model/CorvanePlugin.h"
#include "protocol/Registers.h"
#include "unit/CorvaneHAL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kADAT1Available = 49;
constexpr int kADAT2Available = 50;
constexpr int kModelXL = 180;
constexpr int kInputSolo = 78;
constexpr int kInputMute = 104;
constexpr int kLoadSettingsFile = 36;
constexpr int kADAT1Input3 = 12;   // input group member
constexpr int kSampleRate = 41;
constexpr uint64_t kPassUs = 1'000'000;   // long passes, so a unit's restart and the wait for it pass soon

class UnitAvailabilityTest : public RigTest {
protected:
    std::string InputSolos() { return Bits(kInputSolo); }
    std::string InputMutes() { return Bits(kInputMute); }

    std::string Bits(int first)
    {
        std::string text;
        for (int i = 0; i < 26; ++i)
            text += mRig.Get(first + i) != 0.0f ? '1' : '0';
        return text;
    }

    // A session with ADAT 1 input 3 soloed over a plain mute of analogue input 1, saved as the XL would save
    // it at 192 kHz: both ADAT groups unavailable, which the file's 49 and 50 say.
    std::vector<uint8_t> SessionFromElsewhere()
    {
        MakeWorld(Scenario({UnitSpec(42)}));
        mRig.Start();
        mRig.Edit(kInputMute + 0, 1.0f);
        mRig.Edit(kInputSolo + kADAT1Input3, 1.0f);
        EXPECT_EQ(InputSolos(), kSoloed);
        EXPECT_EQ(InputMutes(), kSoloMutes);
        const std::string path = TempPath("elsewhere.cvdck");
        EXPECT_TRUE(mRig.App().SaveMixFile(path, 102));
        mRig.Quit();
        mWorld.reset();
        std::filesystem::remove_all(ConfigDir());

        std::vector<uint8_t> bytes = FileBytes(path);
        std::vector<float> values;
        EXPECT_EQ(MixFile::Read(bytes, bytes.size(), 102, 1, 181, &values), MixFile::ReadResult::kValues);
        values[kADAT1Available] = 0.0f;
        values[kADAT2Available] = 0.0f;
        values[kModelXL] = 0.0f;
        return MixFile::Build(102, 1, values);
    }

    static constexpr const char* kSoloed = "00000000000010000000000000";
    static constexpr const char* kSoloMutes = "11111111111101111111111111";
};

TEST_F(UnitAvailabilityTest, AFileOfAnotherUnitKeepsItsSolosAndMutesAndTheUnitsAvailability)
{
    struct Case {
        const char* name;
        bool asDefaults;   // else through the load dialog
    };
    for (const Case& c : {Case{"the defaults file at the start", true}, Case{"the load dialog", false}}) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> session = SessionFromElsewhere();
        MakeWorld(Scenario({UnitSpec(42)}));
        std::filesystem::create_directories(ConfigDir());
        WriteBytes(c.asDefaults ? DefaultsOf(0) : TempPath("session.cvdck"), session);
        mRig.Start();
        mRig.Passes(17);
        if (!c.asDefaults) {
            mRig.chosenFile = TempPath("session.cvdck");
            Press(kLoadSettingsFile);
            mRig.Passes(17);
        }
        EXPECT_EQ(InputSolos(), kSoloed);
        EXPECT_EQ(InputMutes(), kSoloMutes);
        EXPECT_EQ(mRig.Get(kADAT1Available), 1.0f);
        EXPECT_EQ(mRig.Get(kADAT2Available), 1.0f);
        EXPECT_EQ(mRig.Get(kModelXL), 1.0f);
        mRig.Quit();
        mWorld.reset();
    }
}

TEST_F(UnitAvailabilityTest, TheFacadeSetsAvailabilityFromTheUnitBeforeAnyWindowExists)
{
    struct Case {
        int rate;
        bool adatsOff;
        bool xl;
        float adat1;
        float adat2;
        float modelXL;
    };
    const Case cases[] = {
        {44100, false, true, 1.0f, 1.0f, 1.0f},  {48000, false, true, 1.0f, 1.0f, 1.0f},
        {88200, false, true, 1.0f, 0.0f, 1.0f},  {96000, false, true, 1.0f, 0.0f, 1.0f},
        {176400, false, true, 0.0f, 0.0f, 1.0f}, {192000, false, true, 0.0f, 0.0f, 1.0f},
        {44100, true, true, 0.0f, 0.0f, 1.0f},   {96000, true, true, 0.0f, 0.0f, 1.0f},
        {48000, false, false, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        SCOPED_TRACE(c.adatsOff ? "ADATs off" : "ADATs on");
        SimFixture world(Scenario({UnitSpec(42, c.xl, c.rate)}));
        world.Unit().SetCoefficient(COEFF_REDUCED_AVC_MODEL, c.adatsOff ? 1u : 0u);
        AppController app(mUI);
        app.CreateModel();
        app.CreateFacade(nullptr);
        EXPECT_EQ(app.GetFacade()->GetParameter(kADAT1Available), c.adat1);
        EXPECT_EQ(app.GetFacade()->GetParameter(kADAT2Available), c.adat2);
        EXPECT_EQ(app.GetFacade()->GetParameter(kModelXL), c.modelXL);
    }
}

// Every rate either model may be found at: the selector shows the rate, the high-rate layout the rates above
// 96 kHz, and an SL found at a rate only the XL runs is handled as at a rate outside the table: its
// selector falls to 44.1 kHz, which the unit is then asked for. Found at the rate or through its saved
// rate register, the start completes (a rate selector the model hides used to request a rate whose
// refusal re-selected it, without end).
TEST_F(UnitAvailabilityTest, EitherModelStartsAtEveryRateItMayBeFoundAt)
{
    struct Case {
        bool xl;
        int rate;             // the scenario's rate
        uint32_t savedCode;   // the unit's rate register when the panel starts; 0: the scenario's
        int settledRate;      // the unit's rate once the panel has settled
        float selectorCode;   // parameter 41, real
        bool highRateLayout;
    };
    const Case cases[] = {
        {true, 44100, 0, 44100, 1.0f, false},     {true, 48000, 0, 48000, 2.0f, false},
        {true, 88200, 0, 88200, 3.0f, false},     {true, 96000, 0, 96000, 4.0f, false},
        {true, 176400, 0, 176400, 5.0f, true},    {true, 192000, 0, 192000, 6.0f, true},
        {false, 44100, 0, 44100, 1.0f, false},    {false, 48000, 0, 48000, 2.0f, false},
        {false, 88200, 0, 88200, 3.0f, false},    {false, 96000, 0, 96000, 4.0f, false},
        {false, 176400, 0, 44100, 1.0f, false},   {false, 192000, 0, 44100, 1.0f, false},
        {false, 44100, 5, 44100, 1.0f, false},    {false, 44100, 6, 44100, 1.0f, false},
        {true, 44100, 6, 192000, 6.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xl ? "XL at " : "SL at ") + std::to_string(c.rate) + " Hz, saved code " +
                     std::to_string(c.savedCode));
        MakeWorld(Scenario({UnitSpec(42, c.xl, c.rate)}));
        if (c.savedCode != 0)
            World().Unit().SetCoefficient(COEFF_SAMPLE_RATE, c.savedCode);
        mRig.Start();
        for (int k = 0; k < 100; ++k) {
            mRig.Passes(1);
            World().Advance(kPassUs);
        }
        EXPECT_TRUE(CorvaneHAL::Instance()->IsOpen());
        EXPECT_EQ(World().Unit().RateHz(), c.settledRate);
        EXPECT_EQ(mRig.Facade().GetParameterReal(kSampleRate), c.selectorCode);
        EXPECT_EQ(mRig.Get(kModelXL), c.xl ? 1.0f : 0.0f);
        ASSERT_NE(mRig.Attached(), nullptr);
        EXPECT_EQ(mRig.Attached()->Current(), c.highRateLayout ? mRig.AC3() : mRig.Normal());
        mRig.Quit();
        mWorld.reset();
        std::filesystem::remove_all(ConfigDir());
    }
}

// A view that answers the model flag by selecting 44.1 kHz through the host, as a rate selector the model hides
// does: the request refreshes the windows, which set the availability again. However the views answer, it
// is set once at a time, not again from inside itself.
TEST_F(UnitAvailabilityTest, SettingTheAvailabilityIsNotReenteredFromTheViewsItMovesToWrite)
{
    class RateSelectorLike final : public Plugin::ParameterObserver {
    public:
        explicit RateSelectorLike(PanelRig& rig) : mRig(rig) {}
        void ParameterChanged(int index) override
        {
            if (index != kModelXL || mRig.Get(kModelXL) != 0.0f)
                return;
            ++writes;
            ++mDepth;
            deepest = std::max(deepest, mDepth);
            // Past this the old recursion would only run out of stack.
            if (mDepth < 4)
                mRig.Edit(kSampleRate, 0.0f);
            --mDepth;
        }
        int writes = 0;
        int deepest = 0;

    private:
        PanelRig& mRig;
        int mDepth = 0;
    };

    MakeWorld(Scenario({UnitSpec(42, false, 44100)}));
    mRig.Start();
    mRig.Passes(3);
    RateSelectorLike selector(mRig);
    mRig.App().GetPlugin()->AddObserver(&selector);
    mRig.App().SetAvailabilityFromUnit();
    mRig.App().GetPlugin()->RemoveObserver(&selector);
    EXPECT_EQ(selector.deepest, 1);
    EXPECT_EQ(selector.writes, 1);
    EXPECT_EQ(World().Unit().RateHz(), 44100);
}

} // namespace
