// The plugin facade: which writes reach the host, what it forwards to its editor, and its owning form.
#include "PluginGUIFixtures.h"

#include "ZEL/Bitmap.h"
#include "ZEL/BmpWriter.h"
#include "ZEL/PPlugIn.h"
#include "ZEL/PluginGUI.h"
#include "ZEL/ResourceFile.h"
#include "model/CorvanePlugin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

using Strings = std::vector<std::string>;

// Counts what reaches the facade's hooks.
class HookedFacade : public PPlugIn {
public:
    using PPlugIn::PPlugIn;
    // Parameter calls go into mChanges and not into Log(), so the log lists in the tests below
    // hold only host, view and tick entries.
    void OnParameterChanged(int index) override { mChanges.push_back(index); }
    void OnEditorTick(iGUI* port) override
    {
        mTickPort = port;
        // Shares the log with the views' own "tick" entries, which lets a test see that the hook
        // runs before the tree is ticked.
        Log().push_back("hook");
    }
    std::vector<int> mChanges;
    iGUI* mTickPort = nullptr;
};

// Plugin, host and table are fixture members, so they outlive the layouts and facades that the
// tests build as locals and that observe the plugin until they are destroyed.
class PPlugInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Class names must be registered before a layout is built from a table. Archive and log
        // are process-wide, so both are emptied here to keep an earlier test's entries out of the
        // counts.
        RegisterClasses();
        ResetArchive();
        Log().clear();
    }
    void TearDown() override { ResetArchive(); }

    // The unchecked cast holds because both records of mTable name the class "Recorder", and only
    // ids 0 and 1 exist; GetView gives null for others.
    Recorder& At(PluginGUI& gui, int id) { return *static_cast<Recorder*>(gui.GetView(id)); }

    CorvanePlugin mPlugin;
    RecordingHost mHost;
    // On view 1, link 0 is parameter 180 and link 1 is parameter 41. The higher index comes first,
    // so notification by parameter index and by link place give different orders.
    const LayoutRecord mTable[2] = {
        Record(0, 0, 300, 0, 56, "Recorder", -1, "", Links()),
        Record(1, 10, 20, 10, 20, "Recorder", 0, "", Links(180, 41)),
    };
};

// Both layouts observe the same plugin, so each write arrives once per layout: 180 gives "view1:0"
// twice, then 41 gives "view1:1" twice. The attached host hears neither, unlike with the SetValue
// family in the next test.
TEST_F(PPlugInTest, ItsOwnWritesReachEveryLayoutButNeverTheHost)
{
    PluginGUI normal(&mPlugin, mTable, 2);
    PluginGUI other(&mPlugin, mTable, 2);
    HookedFacade facade(&mPlugin, &normal);
    facade.SetHost(&mHost);
    EXPECT_EQ(facade.GetHost(), &mHost);
    Log().clear();

    facade.SetParameter(180, 1.0f);
    facade.SetParameterReal(41, 4.0f);
    EXPECT_TRUE(mHost.mChanges.empty());
    EXPECT_EQ(Log(), (Strings{"view1:0", "view1:0", "view1:1", "view1:1"}));
    EXPECT_EQ(facade.mChanges, (std::vector<int>{180, 41}));
    EXPECT_FLOAT_EQ(facade.GetParameter(180), 1.0f);
    EXPECT_FLOAT_EQ(facade.GetParameterReal(41), 4.0f);

    facade.NotifyAll();
    EXPECT_TRUE(mHost.mChanges.empty());
    // Two calls were recorded by the writes above; NotifyAll adds one for each of the 181
    // parameters, 183 in total.
    EXPECT_EQ(facade.mChanges.size(), 2u + 181u);
}

// The value calls name a parameter by view id and link place: (1, 0) is parameter 180 and (1, 1)
// is 41. The host is told first, then the views bound to that parameter.
TEST_F(PPlugInTest, ValueWritesCallTheHostOnceBeforeTheLayoutsRedraw)
{
    PluginGUI normal(&mPlugin, mTable, 2);
    PPlugIn facade(&mPlugin, &normal);
    facade.SetHost(&mHost);
    Log().clear();

    facade.SetValue(1, 0, 1.0f);
    EXPECT_EQ(Log(), (Strings{"host:180", "view1:0"}));
    facade.SetValueReal(1, 1, 3.0f);
    // Text "0" goes to parameter 180 again and replaces the 1.0 written first, hence the second
    // 180 in the host's list and the final read of 0.
    facade.SetValueText(1, 0, "0");
    EXPECT_EQ(mHost.mChanges, (std::vector<int>{180, 41, 180}));
    EXPECT_FLOAT_EQ(facade.GetValueReal(1, 1), 3.0f);
    EXPECT_FLOAT_EQ(facade.GetValue(1, 0), 0.0f);
    char text[32] = "unset";
    facade.GetValueText(1, 0, text, sizeof text);
    EXPECT_STRNE(text, "unset");
}

// 44100 is the answer while no host is set; 96000 is the rate that RecordingHost reports.
TEST_F(PPlugInTest, SampleRateComesFromTheHostOrDefaults)
{
    PPlugIn facade(&mPlugin, nullptr);
    EXPECT_EQ(facade.GetSampleRate(), 44100.0f);
    facade.SetHost(&mHost);
    EXPECT_EQ(facade.GetSampleRate(), 96000.0f);
}

// Valid indexes run from 0 to 180. Just outside either end the object is null, a write is dropped
// and a read gives 0.
TEST_F(PPlugInTest, ParameterObjectsOnlyInsideTheTable)
{
    PPlugIn facade(&mPlugin, nullptr);
    EXPECT_EQ(facade.GetParameterCount(), 181);
    EXPECT_EQ(facade.GetParameterObject(181), nullptr);
    EXPECT_EQ(facade.GetParameterObject(-1), nullptr);
    EXPECT_EQ(facade.GetParameterObject(180), mPlugin.GetParameterObject(180));

    facade.SetParameter(181, 1.0f);
    facade.SetParameterReal(-1, 1.0f);
    EXPECT_EQ(facade.GetParameter(181), 0.0f);
    EXPECT_EQ(facade.GetParameterReal(-1), 0.0f);
}

TEST_F(PPlugInTest, GivingItALayoutBringsEveryViewUpToDateWithoutTheHost)
{
    // The host is set on the plugin itself before any layout exists, so a push that strayed to the
    // host would be recorded.
    mPlugin.SetHost(&mHost);
    PluginGUI normal(&mPlugin, mTable, 2);
    EXPECT_TRUE(At(normal, 1).mLinksTold.empty());
    PPlugIn facade(&mPlugin, nullptr);
    facade.SetGUI(&normal);
    // The push walks the parameters by index, so 41 (link 1) is told before 180 (link 0).
    EXPECT_EQ(At(normal, 1).mLinksTold, (std::vector<int>{1, 0}));
    EXPECT_TRUE(mHost.mChanges.empty());
}

// A facade observes its plugin from construction until SetPlugin replaces it or the facade dies.
// The write to 3 is heard, the write to 4 comes after the parting and is not.
TEST_F(PPlugInTest, SettingNoPluginStopsObservingTheOldOne)
{
    HookedFacade facade(&mPlugin, nullptr);
    mPlugin.SetParameter(3, 0.5f);
    facade.SetPlugin(nullptr);
    mPlugin.SetParameter(4, 0.5f);
    EXPECT_EQ(facade.mChanges, std::vector<int>{3});

    {
        HookedFacade gone(&mPlugin, nullptr);
    }
    // Has no expectation of its own: if the destroyed facade were still registered, this write
    // would call into a dead object.
    mPlugin.SetParameter(5, 0.5f);
}

TEST_F(PPlugInTest, UpdateParameterTellsItsEditorOnceMoreAndTheHostWhenAsked)
{
    PluginGUI normal(&mPlugin, mTable, 2);
    PPlugIn facade(&mPlugin, &normal);
    facade.SetHost(&mHost);
    Log().clear();

    facade.UpdateParameter(41, false);
    // One entry comes from the plugin's notification, which the layout observes like any other,
    // and the second from the facade telling its own editor directly.
    EXPECT_EQ(Log(), (Strings{"view1:1", "view1:1"}));
    facade.UpdateParameter(41, true);
    EXPECT_EQ(mHost.mChanges, std::vector<int>{41});
    Log().clear();
    // An index outside 0..180 stops before views and host alike, even when the host is asked for.
    facade.UpdateParameter(181, true);
    facade.UpdateParameter(-1, false);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(mHost.mChanges, std::vector<int>{41});
}

// Runs the facade with neither plugin nor editor: calls that return something give zero, null,
// false or the default rate, and the rest leave hooks, log and host untouched.
TEST_F(PPlugInTest, EveryCallWithoutItsPartSetDoesNothing)
{
    HookedFacade facade(nullptr, nullptr);
    facade.SetHost(&mHost);
    EXPECT_EQ(facade.GetHost(), nullptr);
    // Starting from -1 shows that the size is actually written as 0 and not just left alone.
    int width = -1;
    int height = -1;
    facade.GetEditorSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    MemoryWindow window(8, 8);
    facade.OpenEditor(&window, &window, &window, 0, 0);
    facade.EditorPaint();
    facade.EditorMouseButton(1, 1, 0, true);
    facade.EditorMouseMove(1, 1);
    facade.EditorKey(65, 0);
    facade.EditorTrackMouse();
    facade.EditorInvalidate();
    facade.EditorTick();
    facade.CloseEditor();
    EXPECT_FALSE(facade.EditorIsDirty());
    EXPECT_EQ(facade.GetSampleRate(), 44100.0f);
    EXPECT_EQ(facade.GetParameterCount(), 0);
    EXPECT_EQ(facade.GetParameterObject(0), nullptr);
    facade.SetParameter(0, 1.0f);
    facade.SetParameterReal(0, 1.0f);
    EXPECT_EQ(facade.GetParameter(0), 0.0f);
    EXPECT_EQ(facade.GetParameterReal(0), 0.0f);
    facade.SetValue(1, 0, 1.0f);
    facade.SetValueReal(1, 0, 1.0f);
    facade.SetValueText(1, 0, "1");
    EXPECT_EQ(facade.GetValue(1, 0), 0.0f);
    EXPECT_EQ(facade.GetValueReal(1, 0), 0.0f);
    char text[8] = "unset";
    facade.GetValueText(1, 0, text, sizeof text);
    // Unlike the size, the text buffer is left as the caller filled it.
    EXPECT_STREQ(text, "unset");
    facade.UpdateParameter(0, true);
    facade.NotifyAll();
    facade.ProcessEvents(nullptr, 0);
    EXPECT_EQ(facade.GetVendorCode(), 0u);
    EXPECT_EQ(facade.GetProductCode(), 0u);
    EXPECT_EQ(facade.GetVersion(), 0u);
    EXPECT_EQ(facade.CreateParameter(nullptr), nullptr);
    EXPECT_TRUE(facade.mChanges.empty());
    EXPECT_EQ(facade.mTickPort, nullptr);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(mHost.mChanges.empty());

    // A plugin without an editor: the value calls still do nothing.
    PPlugIn half(&mPlugin, nullptr);
    // Only a layout can turn view 1, link 0 into parameter 180, so without one the write has no
    // target and the plugin keeps its 0.
    half.SetValue(1, 0, 1.0f);
    EXPECT_EQ(mPlugin.GetParameter(180), 0.0f);
}

TEST_F(PPlugInTest, EditorCallsReachItsLayout)
{
    PluginGUI normal(&mPlugin, mTable, 2);
    HookedFacade facade(&mPlugin, &normal);
    int width = 0;
    int height = 0;
    facade.GetEditorSize(&width, &height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 56);

    MemoryWindow window(320, 80);
    // The last two arguments are the editor's origin, added to the table's positions: view 1
    // starts at 10, 10 and lands on 15, 16.
    facade.OpenEditor(&window, &window, &window, 5, 6);
    ASSERT_NE(normal.GetPort(), nullptr);
    Rect rect;
    normal.GetView(1)->GetRect(&rect);
    EXPECT_EQ(rect.left, 15);
    EXPECT_EQ(rect.top, 16);
    Log().clear();
    facade.EditorTick();
    // The hook runs once, before the tree; then the root and its one child each log a tick.
    EXPECT_EQ(Log(), (Strings{"hook", "tick", "tick"}));
    EXPECT_EQ(facade.mTickPort, normal.GetPort());
    // A freshly opened editor is dirty until it is painted, and EditorInvalidate makes it dirty
    // again.
    EXPECT_TRUE(facade.EditorIsDirty());
    facade.EditorPaint();
    EXPECT_FALSE(facade.EditorIsDirty());
    facade.EditorInvalidate();
    EXPECT_TRUE(facade.EditorIsDirty());
    Log().clear();
    facade.EditorKey(65, 0);
    // Point 16, 16 lies inside the root and inside view 1, which now begins at 15, 16, so the
    // press is logged by both. The key is logged only once because Recorder does not pass keys on.
    facade.EditorMouseButton(16, 16, 0, true);
    facade.EditorTrackMouse();
    EXPECT_EQ(Log(), (Strings{"key:65", "press", "press", "track", "track"}));
    facade.CloseEditor();
    EXPECT_EQ(normal.GetPort(), nullptr);
}

TEST_F(PPlugInTest, PassesProcessingAndCodesToThePlugin)
{
    PPlugIn facade(&mPlugin, nullptr);
    EXPECT_EQ(facade.GetVendorCode(), mPlugin.GetVendorCode());
    EXPECT_EQ(facade.GetProductCode(), mPlugin.GetProductCode());
    EXPECT_EQ(facade.GetVersion(), mPlugin.GetVersion());
    // Joining the four with OR gives 0 only if each of them is 0.
    EXPECT_EQ(facade.GetReservedA() | facade.GetReservedB() | facade.GetReservedC() | facade.GetReservedD(), 0);
    int first = -1;
    int second = -1;
    facade.GetReservedPair(&first, &second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);

    float in[4] = {1, 2, 3, 4};
    float out[4] = {};
    float* inputs[] = {in};
    float* outputs[] = {out};
    facade.ProcessWithEvents(inputs, 1, 1, 4, outputs, 1, nullptr, 0);
    // With the plugin in its initial state the last of the four input samples comes out unchanged.
    EXPECT_EQ(out[3], 4.0f);

    // The caller owns the parameter that CreateParameter returns. It starts at its definition's
    // default, -10 for "Gain".
    std::unique_ptr<Parameter> made(facade.CreateParameter(&kParameters[1]));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetName(), "Gain");
    EXPECT_FLOAT_EQ(made->GetValue(), -10.0f);
}

class OwningFacadeTest : public PPlugInTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it registers the "Canvas" class, which the owning facade
        // needs as soon as its constructor builds the layout.
        PPlugInTest::SetUp();
        Bitmap green(3, 2);
        green.Fill(0x7F);
        const std::vector<uint8_t> bmp = EncodeBmp24(green);
        mSource.Add(new ResourceEntry("Panel.bmp", static_cast<uint32_t>(bmp.size()), bmp.data(), 0));
        mImage = mSource.SaveToMemory();
    }

    // Builds an owning facade over the small table and checks what it made and that it cleans up.
    void Check(const PPlugIn::ResourceSource& source, bool expectBitmap)
    {
        {
            // The inner block ends the facade's life before the counts are read again, so the
            // zeros below show that it destroyed its own layout.
            PPlugIn facade(source, mCanvas, 1, kParameters, kParameterCount);
            ASSERT_NE(facade.GetPlugin(), nullptr);
            ASSERT_NE(facade.GetGUI(), nullptr);
            EXPECT_EQ(facade.GetParameterCount(), kParameterCount);
            EXPECT_EQ(PluginGUI::GetInstanceCount(), 1);
            // The canvas asks for "Panel.bmp" while it is being built, so the bitmap is already
            // cached before the explicit request below.
            EXPECT_EQ(PluginGUI::GetCachedBitmapCount(), expectBitmap ? 1 : 0);
            Bitmap* panel = PluginGUI::GetBitmap("Panel.bmp");
            EXPECT_EQ(panel != nullptr, expectBitmap);
            if (panel) {
                EXPECT_EQ(panel->GetWidth(), 3);
            }
            facade.SetParameter(0, 0.25f);
            EXPECT_FLOAT_EQ(facade.GetParameter(0), 0.25f);
        }
        EXPECT_EQ(PluginGUI::GetInstanceCount(), 0);
        EXPECT_EQ(PluginGUI::GetCachedBitmapCount(), 0);
    }

    ResourceFile mSource;
    std::vector<uint8_t> mImage;
    const LayoutRecord mCanvas[1] = {Record(0, 0, 40, 0, 30, "Canvas", -1, "Panel.bmp", Links())};
};

TEST_F(OwningFacadeTest, LoadsTheArchiveFromAnImageInMemory)
{
    PPlugIn::ResourceSource source;
    source.kind = PPlugIn::kResourceMemory;
    source.image = mImage.data();
    source.length = mImage.size();
    Check(source, true);
    // Destroying the facade drops the decoded bitmaps but not the process-wide archive they were
    // read from; TearDown empties that.
    EXPECT_NE(g_Resources.Find("Panel.bmp"), nullptr) << "the archive keeps its entries";
}

TEST_F(OwningFacadeTest, LoadsTheArchiveFromAFile)
{
    const std::string path = ::testing::TempDir() + "PPlugInTest.res";
    ASSERT_EQ(mSource.Save(path.c_str()), 0);
    PPlugIn::ResourceSource source;
    source.kind = PPlugIn::kResourcePath;
    // The source holds only a pointer into path, so the string has to live until Check returns.
    source.path = path.c_str();
    Check(source, true);
    std::remove(path.c_str());
}

TEST_F(OwningFacadeTest, SharesTheEntriesOfAnotherArchive)
{
    PPlugIn::ResourceSource source;
    source.kind = PPlugIn::kResourceArchive;
    source.archive = &mSource;
    Check(source, true);
    // Equal pointers show that the entry is shared between the two archives, not duplicated.
    EXPECT_EQ(g_Resources.Find("Panel.bmp"), mSource.Find("Panel.bmp"));
    // Lets go of the shared entries while mSource, which also holds them, is still alive.
    ResetArchive();
}

TEST_F(OwningFacadeTest, AnyOtherSourceLeavesTheArchiveAsItWas)
{
    AddRawEntry("Kept.bin", {1, 2, 3});
    PPlugIn::ResourceSource source;
    // A kind other than the three used above loads nothing: the layout is still built, but without
    // its bitmap, and the entry added beforehand stays.
    source.kind = 7;
    Check(source, false);
    EXPECT_NE(g_Resources.Find("Kept.bin"), nullptr);
}

} // namespace
