// ADAT availability and the model flag describe the unit in use: set from it before any layout is lent,
// and again after every load, never taken from a file, which describes some earlier unit.
#include "PanelRig.h"

#include "ZEL/PPlugIn.h"
#include "app/MixFile.h"
#include "protocol/Registers.h"

#include <gtest/gtest.h>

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

} // namespace
