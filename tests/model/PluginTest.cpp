/*
 * Checks that a plugin tells its host and its observers about parameter changes in the right
 * order, and that values, names, identity codes, audio copying and empty tables behave at their
 * limits. In the notification tests the host and the observers write to one shared log as they are
 * called, so comparing that log checks both who was told and when. Their onChange hooks call back
 * into the plugin in the middle of a notification, to set values or to add and remove observers.
 * The fixture attaches the host, A and B before the test body runs; C waits for the tests that add
 * it.
 */
#include "model/CorvanePlugin.h"
#include "model/Plugin.h"

#include "ModelTestSupport.h"
#include "model/ParameterIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

class RecordingHost : public PPluginInterface {
public:
    explicit RecordingHost(Log& log) : mLog(log) {}
    std::function<void(int)> onChange;

    float GetSampleRate() override { return 48000.0f; }
    void ParameterChanged(int index) override
    {
        // Logged before the hook runs, so entries from a change the hook makes come after the
        // entry for its cause.
        mLog.push_back("host " + std::to_string(index));
        // Calling an empty std::function throws, so tests that set no hook rely on this check.
        if (onChange)
            onChange(index);
    }

private:
    Log& mLog;
};

class RecordingObserver : public Plugin::ParameterObserver {
public:
    RecordingObserver(Log& log, std::string name) : mLog(log), mName(std::move(name)) {}
    std::function<void(int)> onChange;

    void ParameterChanged(int index) override
    {
        mLog.push_back(mName + " " + std::to_string(index));
        if (onChange)
            onChange(index);
    }

private:
    Log& mLog;
    std::string mName;
};

const ParameterDef kDefs[] = {
    MakeDef(0.0f, 1.0f, 0.0f, kUnitOnOff, kTaperStepped, "Mute", 0),
    MakeDef(-1.0f, 1.0f, 0.0f, kUnitNone, kTaperLinear, "Pan", 1),
    MakeDef(1.0f, 6.0f, 2.0f, kUnitNone, kTaperStepped, "Rate", 2),
};

class Notification : public ::testing::Test {
protected:
    // Must stay the first member: the host and the observers below are constructed with a
    // reference to it.
    Log log;
    // The constructor gets only a pointer, so the 3 has to follow the number of rows in kDefs.
    Plugin plugin{kDefs, 3};
    RecordingHost host{log};
    RecordingObserver a{log, "A"};
    RecordingObserver b{log, "B"};
    RecordingObserver c{log, "C"};

    void SetUp() override
    {
        plugin.SetHost(&host);
        plugin.AddObserver(&a);
        plugin.AddObserver(&b);
    }
};

TEST_F(Notification, HostHearsFirstAndOnlyWhenAsked)
{
    // The second argument decides whether the host is told; the observers hear both changes.
    plugin.ParameterChanged(1, true);
    plugin.ParameterChanged(2, false);
    EXPECT_EQ(log, (Log{"host 1", "A 1", "B 1", "A 2", "B 2"}));
}

TEST_F(Notification, WithoutHostObserversStillHear)
{
    plugin.SetHost(nullptr);
    plugin.ParameterChanged(0, true);
    EXPECT_EQ(log, (Log{"A 0", "B 0"}));
}

TEST_F(Notification, ApplicationWritesTellOnlyTheObservers)
{
    plugin.SetParameter(1, 0.25f);
    plugin.SetParameterReal(2, 4.0f);
    EXPECT_EQ(log, (Log{"A 1", "B 1", "A 2", "B 2"}));
    EXPECT_FLOAT_EQ(plugin.GetParameter(1), 0.25f);
    // This is not 4's place in the range 1 to 6, which would be (4 - 1) / 5 = 0.6; 0.375 equals (4
    // - 1) / 8.
    EXPECT_FLOAT_EQ(plugin.GetParameter(2), 0.375f);
    EXPECT_FLOAT_EQ(plugin.GetParameterReal(2), 4.0f);
}

TEST_F(Notification, ChangesMadeByTheHostReachObserversBeforeTheCause)
{
    host.onChange = [&](int index) {
        if (index == 0)
            plugin.SetParameter(2, 0.5f);
    };
    plugin.ParameterChanged(0, true);
    // The host is called before the walk over the observers begins, so its write to 2 finishes a
    // whole walk of its own before A and B hear of 0.
    EXPECT_EQ(log, (Log{"host 0", "A 2", "B 2", "A 0", "B 0"}));
}

TEST_F(Notification, ObserverWritesNestInsideTheRunningNotification)
{
    a.onChange = [&](int index) {
        // The write below calls this hook again with index 1; without the test on the index it
        // would recurse without end.
        if (index == 0)
            plugin.SetParameter(1, 1.0f);
    };
    plugin.ParameterChanged(0, true);
    // A's write runs a full inner walk, A 1 and B 1, before the outer walk moves on to B, so B
    // hears 1 before 0.
    EXPECT_EQ(log, (Log{"host 0", "A 0", "A 1", "B 1", "B 0"}));
}

TEST_F(Notification, ObserverRemovedByAnEarlierOneIsNotCalledAndItsEntryGoes)
{
    a.onChange = [&](int) { plugin.RemoveObserver(&b); };
    plugin.ParameterChanged(0, false);
    EXPECT_EQ(log, (Log{"A 0"}));
    EXPECT_EQ(plugin.GetObserverEntryCount(), 1u);
}

TEST_F(Notification, ObserverMayRemoveItself)
{
    // A's entry has to keep its place during the walk: if it were erased at once, B would move
    // into the slot just visited and miss change 0.
    a.onChange = [&](int) { plugin.RemoveObserver(&a); };
    plugin.ParameterChanged(0, false);
    plugin.ParameterChanged(1, false);
    EXPECT_EQ(log, (Log{"A 0", "B 0", "B 1"}));
    EXPECT_EQ(plugin.GetObserverEntryCount(), 1u);
}

TEST_F(Notification, ListShrinksOnlyWhenTheOutermostNotificationEnds)
{
    // A removes itself, then starts a nested change; B, behind it, must hear both changes once.
    a.onChange = [&](int index) {
        if (index != 0)
            return;
        plugin.RemoveObserver(&a);
        plugin.SetParameter(1, 0.0f);
        // The nested change has ended but the outer walk has not, so A's emptied entry still
        // counts beside B's. Erasing it here would shift B under the outer walk.
        EXPECT_EQ(plugin.GetObserverEntryCount(), 2u);
    };
    plugin.ParameterChanged(0, false);
    EXPECT_EQ(log, (Log{"A 0", "B 1", "B 0"}));
    EXPECT_EQ(plugin.GetObserverEntryCount(), 1u);
}

TEST_F(Notification, TwoAdjacentRemovalsAreBothErased)
{
    plugin.AddObserver(&c);
    a.onChange = [&](int) {
        plugin.RemoveObserver(&b);
        plugin.RemoveObserver(&c);
    };
    plugin.ParameterChanged(0, false);
    // A's hook runs again and removes B and C a second time, which must change nothing.
    plugin.ParameterChanged(1, false);
    EXPECT_EQ(log, (Log{"A 0", "A 1"}));
    // A clean-up that erased B's entry and then stepped forward would pass over C's, leaving a
    // count of 2.
    EXPECT_EQ(plugin.GetObserverEntryCount(), 1u);
}

TEST_F(Notification, ObserverAddedDuringANotificationHearsOnlyLaterChanges)
{
    a.onChange = [&](int index) {
        if (index == 0)
            plugin.AddObserver(&c);
    };
    plugin.ParameterChanged(0, false);
    plugin.ParameterChanged(1, false);
    EXPECT_EQ(log, (Log{"A 0", "B 0", "A 1", "B 1", "C 1"}));
}

TEST_F(Notification, ManyObserversAddedDuringANotificationAreSafe)
{
    // Enough additions to move the list's storage while it is being walked.
    std::vector<std::unique_ptr<RecordingObserver>> late;
    a.onChange = [&](int index) {
        if (index != 0)
            return;
        for (int i = 0; i < 100; ++i) {
            // Held by pointer because the plugin keeps each observer's address, which must not
            // change when this vector grows.
            late.push_back(std::make_unique<RecordingObserver>(log, "L"));
            plugin.AddObserver(late.back().get());
        }
    };
    plugin.ParameterChanged(0, false);
    EXPECT_EQ(log, (Log{"A 0", "B 0"}));
    log.clear();
    plugin.ParameterChanged(1, false);
    // A, B and the 100 late observers, one entry each.
    EXPECT_EQ(log.size(), 102u);
}

TEST_F(Notification, RemovalOutsideANotificationLeavesANullUntilTheNextEnds)
{
    plugin.RemoveObserver(&a);
    // The count includes emptied entries: here A's null and B.
    EXPECT_EQ(plugin.GetObserverEntryCount(), 2u);
    plugin.ParameterChanged(0, false);
    EXPECT_EQ(log, (Log{"B 0"}));
    EXPECT_EQ(plugin.GetObserverEntryCount(), 1u);
}

TEST_F(Notification, ObserverAddedTwiceHearsTwiceAndOneRemovalClearsBoth)
{
    plugin.AddObserver(&a);
    plugin.ParameterChanged(0, false);
    // Each entry is called in the order it was added, so A's second call comes after B's.
    EXPECT_EQ(log, (Log{"A 0", "B 0", "A 0"}));
    log.clear();
    plugin.RemoveObserver(&a);
    plugin.ParameterChanged(0, false);
    EXPECT_EQ(log, (Log{"B 0"}));
}

TEST_F(Notification, NotifyAllWalksEveryIndexWithoutTheHost)
{
    plugin.RemoveObserver(&b);
    plugin.NotifyAll();
    // The host is attached, yet has no entry in the log.
    EXPECT_EQ(log, (Log{"A 0", "A 1", "A 2"}));
}

TEST(PluginIndex, OutsideTheTableNothingIsStoredOrTold)
{
    Log log;
    CorvanePlugin plugin;
    RecordingHost host(log);
    RecordingObserver observer(log, "A");
    plugin.SetHost(&host);
    plugin.AddObserver(&observer);
    // The table has 181 parameters, so 0 to 180 are valid; -1 and 181 are the nearest indices
    // outside.
    for (int index : {-1, 181, 1000}) {
        plugin.SetParameter(index, 0.5f);
        plugin.SetParameterReal(index, 0.5f);
        EXPECT_EQ(plugin.GetParameter(index), 0.0f);
        EXPECT_EQ(plugin.GetParameterReal(index), 0.0f);
        EXPECT_EQ(plugin.GetParameterObject(index), nullptr);
    }
    EXPECT_TRUE(log.empty());
    EXPECT_NE(plugin.GetParameterObject(180), nullptr);
}

TEST(PluginIndex, StoredNormalisedValueIsKeptButReadsClampedAsReal)
{
    CorvanePlugin plugin;
    // The setter stores 1.7 unchanged; the limit to 1.0 shows only in the real reading.
    plugin.SetParameter(Param::kInput1MixLevel, 1.7f);
    EXPECT_FLOAT_EQ(plugin.GetParameter(Param::kInput1MixLevel), 1.7f);
    EXPECT_FLOAT_EQ(plugin.GetParameterReal(Param::kInput1MixLevel), 1.0f);
    plugin.SetParameter(Param::kSampleRate, 1.0f);
    EXPECT_FLOAT_EQ(plugin.GetParameterReal(Param::kSampleRate), 9.0f);   // stepped readings are not bounded by the range
}

TEST(PluginNames, NameCopiesAreBoundedAndTerminated)
{
    CorvanePlugin plugin;
    struct Case {
        int index;
        int length;
        const char* text;
    };
    // The length counts the terminator: the name has 18 characters, so 19 is the smallest length
    // that holds it whole, and 18 leaves room for 17.
    const Case cases[] = {
        {41, 64, "Select Sample Rate"},
        {41, 19, "Select Sample Rate"},
        {41, 18, "Select Sample Rat"},
        {41, 5, "Sele"},
        {41, 1, ""},
        {35, 64, ""},
    };
    for (const Case& c : cases) {
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        plugin.GetParameterName(c.index, buffer, c.length);
        EXPECT_STREQ(buffer, c.text) << c.index << " length " << c.length;
        // The first byte past the given length must still hold the fill character.
        EXPECT_EQ(buffer[c.length], '#') << c.index << " length " << c.length;
    }
    // With no room, or an index outside the table, not even a terminator is written.
    for (const auto& [index, length] : {std::pair{41, 0}, {41, -3}, {-1, 64}, {181, 64}}) {
        char buffer[4] = {'#', '#', '#', '#'};
        plugin.GetParameterName(index, buffer, length);
        EXPECT_EQ(buffer[0], '#') << index << " length " << length;
    }
}

TEST(PluginNames, NameFillingItsWholeFieldIsCopiedWithoutOverrun)
{
    ParameterDef def = MakeDef(0.0f, 1.0f, 0.0f, kUnitNone, kTaperLinear);
    // Fills all 64 bytes and leaves no terminator, so the copy must stop at the end of the field;
    // the larger buffer's length would not stop it.
    std::memset(def.name, 'n', sizeof def.name);
    Plugin plugin(&def, 1);
    char buffer[100];
    plugin.GetParameterName(0, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), std::string(64, 'n'));
}

TEST(PluginIdentity, CodesAndVersion)
{
    CorvanePlugin plugin;
    // The first character sits in the highest byte: 'O' is 0x4F.
    EXPECT_EQ(plugin.GetVendorCode(), 0x4F52564Cu);    // 'O' 'R' 'V' 'L'
    EXPECT_EQ(plugin.GetProductCode(), 0x71646D78u);   // 'q' 'd' 'm' 'x'
    EXPECT_EQ(plugin.GetVersion(), 0x00010000u);
    EXPECT_EQ(plugin.GetParameterCount(), 181);
    EXPECT_EQ(plugin.GetHost(), nullptr);
}

TEST(PluginProcess, CopiesInputsToOutputsWithTheirStrides)
{
    Plugin plugin(kDefs, 3);
    float left[] = {1, 2, 3, 4, 5, 6};
    float right[] = {-1, -2, -3, -4, -5, -6};
    float outLeft[3] = {};
    float outRight[3] = {};
    float* inputs[] = {left, right};
    float* outputs[] = {outLeft, outRight};
    // Every second input sample is read for 3 frames, elements 0, 2 and 4, and an output stride of
    // 1 packs them together.
    plugin.Process(inputs, 2, 2, 3, outputs, 1);
    EXPECT_EQ(std::vector<float>(outLeft, outLeft + 3), (std::vector<float>{1, 3, 5}));
    EXPECT_EQ(std::vector<float>(outRight, outRight + 3), (std::vector<float>{-1, -3, -5}));
}

TEST(PluginConstruction, EmptyOrMissingTableGivesNoParameters)
{
    // A null table gives no parameters whatever count comes with it, and a negative count gives
    // none even with a real table.
    Plugin none(nullptr, 5);
    Plugin negative(kDefs, -1);
    EXPECT_EQ(none.GetParameterCount(), 0);
    EXPECT_EQ(negative.GetParameterCount(), 0);
    EXPECT_EQ(none.GetParameterObject(0), nullptr);
}

} // namespace
