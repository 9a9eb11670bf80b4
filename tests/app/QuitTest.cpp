// Quitting: the model is frozen before the windows let their layouts go, so nothing that happens while
// they close (controls writing as their port is taken back) changes what the defaults file gets.
#include "PanelRig.h"

#include "ZEL/PPlugIn.h"
#include "app/MixFile.h"
#include "model/CorvanePlugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::Each;
using ::testing::IsEmpty;

namespace {

constexpr int kIdentifyUnit = 25;
constexpr int kDimOutputs12 = 16;
constexpr int kInputMute = 104;
constexpr int kLevel = 62;

// Stands for a control of a closing window: once armed, the first change it hears makes it write two
// parameters the way a control does (the host first), as a window's controls do when its port goes.
class ClosingControl : public Plugin::ParameterObserver {
public:
    explicit ClosingControl(CorvanePlugin& model) : mModel(model) {}
    void ParameterChanged(int /*index*/) override
    {
        if (!armed || fired)
            return;
        fired = true;
        Write(kInputMute + 2, 0.0f);
        Write(kDimOutputs12, 1.0f);
    }
    bool armed = false;
    bool fired = false;

private:
    void Write(int index, float value)
    {
        mModel.GetParameterObject(index)->SetNormalized(value);
        mModel.ParameterChanged(index, true);
    }
    CorvanePlugin& mModel;
};

class QuitTest : public RigTest {};

TEST_F(QuitTest, WritesOfClosingWindowsReachNeitherTheDefaultsFileNorTheUnit)
{
    // At 192 kHz the ADAT lamps write the enables whenever a port is taken back.
    MakeWorld(Scenario({UnitSpec(42, true, 192000)}));
    mRig.Start();
    mRig.Passes(17);
    mRig.Edit(kInputMute + 2, 1.0f);
    mRig.Passes(17);
    ClosingControl control(*mRig.App().GetPlugin());
    mRig.App().GetPlugin()->AddObserver(&control);
    World().ClearTraces();

    control.armed = true;
    mRig.Quit();

    EXPECT_TRUE(control.fired) << "the closing windows' controls wrote";
    const std::vector<uint8_t> bytes = FileBytes(DefaultsOf(0));
    std::vector<float> values;
    ASSERT_EQ(MixFile::Read(bytes, bytes.size(), 102, 1, 181, &values), MixFile::ReadResult::kValues);
    EXPECT_EQ(values[kInputMute + 2], 1.0f);
    EXPECT_EQ(values[kDimOutputs12], 0.0f);
    EXPECT_THAT(Writes(World().Accesses()), ::testing::Not(::testing::Contains("W87=1")))
        << "the dim did not reach the unit";
}

TEST_F(AppTest, AFrozenModelIsSavedAsItWasAndNothingReachesTheHandlerOrTheUnit)
{
    StartOneUnit();
    Settle();
    Edit(kLevel, 0.25f);
    App().FreezeForExit();
    Clear();

    Edit(kIdentifyUnit, 1.0f);   // a row that always writes to the unit
    Set(kLevel, 0.75f);
    App().FreezeForExit();       // a second freeze keeps the first values
    Passes(16);
    EXPECT_THAT(Sim().Accesses(), IsEmpty()) << "no handler, no heartbeat";
    EXPECT_THAT(mUI.log, Each(::testing::AnyOf("idle", "p25", "p62"))) << "passes only deliver idle";

    ASSERT_TRUE(App().BeginExit());
    const std::vector<uint8_t> bytes = FileBytes(ConfigDir() + "/com.orvalen.CorvaneDeckDefault.0042.cvdck");
    std::vector<float> values;
    ASSERT_EQ(MixFile::Read(bytes, bytes.size(), 102, 1, 181, &values), MixFile::ReadResult::kValues);
    EXPECT_EQ(values[kLevel], 0.25f);
    EXPECT_EQ(values[kIdentifyUnit], 0.0f);
}

} // namespace
