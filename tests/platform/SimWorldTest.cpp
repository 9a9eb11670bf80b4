/*
 * Pins down how a simulated world publishes its units: as entries in a device registry, as audio
 * devices and as units on a FireWire bus. The tests change a unit through the world, the unit
 * itself or its audio device, then compare these views. Registry callbacks do not run inside the
 * call that causes them; they wait in the fixture's ManualPoster until the test calls Pump, so a
 * test can look at the state before and after delivery. A matching notification calls back for new
 * arrivals once its iterator has been read to the end, which is why several tests drain it first.
 */
#include "sim/SimWorld.h"

#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace platform;
using namespace platform::sim;

namespace {

// Records every registry callback in order, as a discovery would see it.
class SimWorldTest : public ::testing::Test {
protected:
    // mMain is declared before mPreviousPoster, so it is already constructed when its address goes
    // to SetMainThread. Swapping the two members would install the poster before its constructor
    // has run.
    SimWorldTest() : mPreviousPoster(SetMainThread(&mMain)) {}
    // The destructor body runs before the members go, so the earlier poster is back in place while
    // mMain still exists.
    ~SimWorldTest() override { SetMainThread(mPreviousPoster); }

    // One match has to catch the engines of both units in TwoUnits, so it lists two product names
    // beside the one manufacturer.
    static RegistryMatch EngineMatch()
    {
        return RegistryMatch{std::string(kFireWireAudioEngineClass),
                             {{std::string(kManufacturerNameKey), {"Orvalen"}},
                              {std::string(kProductNameKey), {"DeckSL", "DeckXL"}}}};
    }

    // Reads until Next returns an entry that tests as false. Reading to the end also arms the
    // notification for the next arrival, so some tests call this for that effect and drop the
    // result.
    std::vector<RegistryEntry> Drain(MatchingNotification& iterator)
    {
        std::vector<RegistryEntry> entries;
        while (RegistryEntry entry = iterator.Next())
            entries.push_back(entry);
        return entries;
    }

    // Climbs one parent per generation; with 0 generations it returns the entry itself.
    RegistryEntry Ancestor(DeviceRegistry& registry, RegistryEntry entry, int generations)
    {
        for (int i = 0; i < generations; ++i)
            entry = registry.GetParent(entry);
        return entry;
    }

    ManualPoster mMain;
    MainThreadPoster* mPreviousPoster;
    // Outlives the worlds, which are locals of the test bodies and take their units off the bus
    // when they go.
    SimBus mBus;
};

// Serial 3107 is 0xC23 and 2210 is 0x8A2, the last digits of the GUIDs expected below. The first
// unit gives node 0 and turns up at 0xFFC1, so zero leaves the node to the simulation; the second
// asks for 0xFFC5 and gets it.
SimScenario TwoUnits()
{
    SimScenario scenario;
    scenario.units.push_back({true, 3107, 44100, 0, 0, ""});
    scenario.units.push_back({false, 2210, 48000, 0xFFC5, 0, ""});
    scenario.devices.push_back({"Built-in Output", "BuiltInOutput", 48000.0, 0});
    return scenario;
}

TEST_F(SimWorldTest, EachUnitsEngineHasTheDeviceWithGUIDAndNodeIdAsItsFifthAncestor)
{
    SimWorld world(TwoUnits(), mBus, false);
    SimRegistry& registry = world.Registry();
    auto arrivals = registry.AddMatchingNotification(EngineMatch(), [](MatchingNotification&) {});
    const std::vector<RegistryEntry> engines = Drain(*arrivals);
    ASSERT_EQ(engines.size(), 2u);

    struct Expected {
        uint64_t guid;
        int64_t node;
    };
    // GUIDs written out by hand: company 0x0C0A7E, 0x01, model field, serial.
    const Expected expected[] = {{0x0C0A7E0100030C23, 0xFFC1}, {0x0C0A7E01000608A2, 0xFFC5}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(engines[i], world.EngineEntry(i));
        const RegistryEntry device = Ancestor(registry, engines[i], 5);
        EXPECT_EQ(device, world.DeviceEntry(i));
        int64_t guid = 0;
        int64_t node = 0;
        ASSERT_TRUE(registry.GetNumberProperty(device, kGUIDKey, &guid));
        ASSERT_TRUE(registry.GetNumberProperty(device, kNodeIDKey, &node));
        EXPECT_EQ(static_cast<uint64_t>(guid), expected[i].guid);
        EXPECT_EQ(node, expected[i].node);
        // One step short has no GUID; one step too far is the host's controller.
        EXPECT_FALSE(registry.GetNumberProperty(Ancestor(registry, engines[i], 4), kGUIDKey, &guid));
        ASSERT_TRUE(registry.GetNumberProperty(Ancestor(registry, engines[i], 6), kGUIDKey, &guid));
        // The controller has a GUID of its own, so finding the property does not prove that the
        // walk stopped at the right entry; the value has to be compared as well.
        EXPECT_NE(static_cast<uint64_t>(guid), expected[i].guid);
    }
    EXPECT_EQ(mMain.Pending(), 0u);   // entries present at registration come through the iterator only
}

TEST_F(SimWorldTest, UnitAudioDevicesCarryTheGUIDInDecimalAndFollowTheUnit)
{
    SimWorld world(TwoUnits(), mBus, false);
    SimAudio& audio = world.Audio();
    std::vector<AudioDeviceID> devices;
    ASSERT_EQ(audio.GetDeviceList(&devices), kAudioStatusOK);
    ASSERT_EQ(devices.size(), 3u);
    // The units' devices come first in the list and the scenario's other devices follow, so index
    // 2 is "Built-in Output".
    EXPECT_EQ(devices[2], world.OtherAudioDevices().at(0));

    std::string uid;
    ASSERT_EQ(audio.GetUID(world.AudioDevice(0), &uid), kAudioStatusOK);
    // This is 0x0C0A7E0100030C23 in decimal, the same GUID the registry test expects for unit 0.
    EXPECT_NE(uid.find("867644420982508579"), std::string::npos) << uid;
    ASSERT_EQ(audio.GetUID(world.AudioDevice(1), &uid), kAudioStatusOK);
    EXPECT_NE(uid.find("867644420982704290"), std::string::npos) << uid;

    double hz = 0;
    ASSERT_EQ(audio.GetNominalSampleRate(world.AudioDevice(1), &hz), kAudioStatusOK);
    EXPECT_EQ(hz, 48000.0);

    // The rate is linked both ways. Setting it on the audio device moves the unit from 44100 to
    // 48000, the refused 44000 leaves it at 48000, and ChangeUnitRate further down shows through
    // on the audio device.
    EXPECT_EQ(audio.SetNominalSampleRate(world.AudioDevice(0), 48000.0), kAudioStatusOK);
    EXPECT_EQ(world.UnitRate(0), 48000);
    EXPECT_EQ(audio.SetNominalSampleRate(world.AudioDevice(0), 44000.0), kAudioErrorUnsupportedFormat);
    EXPECT_EQ(world.UnitRate(0), 48000);

    world.ChangeUnitRate(0, 44100);
    ASSERT_EQ(audio.GetNominalSampleRate(world.AudioDevice(0), &hz), kAudioStatusOK);
    EXPECT_EQ(hz, 44100.0);
}

TEST_F(SimWorldTest, UnplugTerminatesTheDeviceAndReplugPublishesNewEntries)
{
    SimWorld world(TwoUnits(), mBus, false);
    SimRegistry& registry = world.Registry();
    std::vector<RegistryEntry> arrived;
    std::unique_ptr<MatchingNotification> arrivals =
        registry.AddMatchingNotification(EngineMatch(), [&](MatchingNotification& it) {
            for (RegistryEntry entry : Drain(it))
                arrived.push_back(entry);
        });
    // Throws away the two engines present at registration and arms the notification. Without this
    // the callback would not run after the replug and `arrived` would stay empty.
    Drain(*arrivals);
    // Both handles are taken before the unplug: afterwards DeviceEntry(0) is kNoRegistryEntry, and
    // the replug gives out new ones.
    const RegistryEntry device = world.DeviceEntry(0);
    const AudioDeviceID audioDevice = world.AudioDevice(0);
    std::vector<std::pair<RegistryEntry, uint32_t>> messages;
    auto interest = registry.AddInterestNotification(
        device, [&](RegistryEntry service, uint32_t type) { messages.emplace_back(service, type); });
    ASSERT_TRUE(interest);

    world.Unplug(0);
    EXPECT_TRUE(messages.empty());   // delivered on the main thread only
    mMain.Pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::make_pair(device, kMessageServiceIsTerminated));
    EXPECT_FALSE(registry.IsLive(device));
    EXPECT_EQ(world.DeviceEntry(0), kNoRegistryEntry);
    std::vector<AudioDeviceID> devices;
    world.Audio().GetDeviceList(&devices);
    EXPECT_EQ(std::count(devices.begin(), devices.end(), audioDevice), 0);

    world.Replug(0);
    mMain.Pump();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0], world.EngineEntry(0));
    EXPECT_NE(world.DeviceEntry(0), device);
    EXPECT_NE(world.AudioDevice(0), audioDevice);
    EXPECT_TRUE(registry.IsLive(world.DeviceEntry(0)));
}

TEST_F(SimWorldTest, AnUndrainedIteratorGetsNoFurtherCallbacks)
{
    SimWorld world(TwoUnits(), mBus, false);
    int calls = 0;
    auto arrivals = world.Registry().AddMatchingNotification(EngineMatch(), [&](MatchingNotification&) { ++calls; });
    world.Unplug(0);
    world.Replug(0);
    mMain.Pump();
    EXPECT_EQ(calls, 0);   // not armed: nobody read the iterator yet

    // Two engines from registration plus the one unit 0 published on its replug make three. The
    // engine that went away with the unplug is still handed out, so an entry read from an iterator
    // need not be live.
    EXPECT_EQ(Drain(*arrivals).size(), 3u);
    world.Unplug(1);
    world.Replug(1);
    world.Unplug(0);
    world.Replug(0);
    mMain.Pump();
    EXPECT_EQ(calls, 1);   // the callback did not read, so the second arrival did not call again
    // Both arrivals wait in the iterator although one callback announced them, so a callback has
    // to read until the iterator is empty.
    EXPECT_EQ(Drain(*arrivals).size(), 2u);
}

TEST_F(SimWorldTest, RepublishOrdersNewAndOldAsAsked)
{
    // Both orders get a world of their own. The first world takes its units off mBus before the
    // second puts units on the same nodes.
    for (bool newFirst : {false, true}) {
        SCOPED_TRACE(newFirst);
        SimWorld world(TwoUnits(), mBus, false);
        SimRegistry& registry = world.Registry();
        std::vector<std::string> events;
        auto arrivals = registry.AddMatchingNotification(EngineMatch(), [&](MatchingNotification& it) {
            for (RegistryEntry entry : Drain(it)) {
                (void)entry;
                events.push_back("arrived");
            }
        });
        Drain(*arrivals);
        const RegistryEntry old = world.DeviceEntry(1);
        auto interest = registry.AddInterestNotification(old, [&](RegistryEntry, uint32_t) { events.push_back("terminated"); });
        world.Republish(1, newFirst);
        mMain.Pump();
        const std::vector<std::string> expected =
            newFirst ? std::vector<std::string>{"arrived", "terminated"} : std::vector<std::string>{"terminated", "arrived"};
        EXPECT_EQ(events, expected);
        EXPECT_NE(world.DeviceEntry(1), old);
        // The GUID stays the same while the entries change, so it is what identifies a unit across
        // a republish.
        EXPECT_EQ(world.UnitGUID(1), 0x0C0A7E01000608A2u);
    }
}

TEST_F(SimWorldTest, ABandChangeRestartsTheUnitUnderNewEntries)
{
    SimWorld world(TwoUnits(), mBus, false);
    const RegistryEntry device = world.DeviceEntry(0);
    const AudioDeviceID audioDevice = world.AudioDevice(0);
    // From 44100 to 48000 the unit stays in its band and keeps its entry. Going on to 96000
    // crosses into another band, which replaces both the registry entry and the audio device.
    world.ChangeUnitRate(0, 48000);
    EXPECT_EQ(world.DeviceEntry(0), device);
    world.ChangeUnitRate(0, 96000);
    EXPECT_NE(world.DeviceEntry(0), device);
    EXPECT_NE(world.AudioDevice(0), audioDevice);
    double hz = 0;
    ASSERT_EQ(world.Audio().GetNominalSampleRate(world.AudioDevice(0), &hz), kAudioStatusOK);
    EXPECT_EQ(hz, 96000.0);
}

TEST_F(SimWorldTest, ARestartedUnitsAudioDeviceIsNeverMissingFromTheList)
{
    // The driver may look at the list at any moment of a restart: the unit's device is replaced in
    // its place in one change, never absent between a removal and an addition.
    SimWorld world(TwoUnits(), mBus, false);
    // Unit 0's device is first in the list, so the checks below go by position: index 0 holds the
    // new ID, and index 1 shows that the neighbour was not disturbed.
    std::vector<AudioDeviceID> before;
    ASSERT_EQ(world.Audio().GetDeviceList(&before), kAudioStatusOK);
    const AudioDeviceID old = world.AudioDevice(0);
    world.Unit(0)->Restart();
    std::vector<AudioDeviceID> after;
    ASSERT_EQ(world.Audio().GetDeviceList(&after), kAudioStatusOK);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after[0], old);
    EXPECT_EQ(after[0], world.AudioDevice(0));
    EXPECT_EQ(after[1], before[1]);
}

TEST_F(SimWorldTest, InterestInATerminatedEntryGetsTheTerminationAtOnce)
{
    SimWorld world(TwoUnits(), mBus, false);
    const RegistryEntry device = world.DeviceEntry(0);
    world.Unplug(0);
    // Gets the messages of the unplug itself out of the way, so the one recorded below comes from
    // registering late.
    mMain.Pump();
    std::vector<uint32_t> types;
    // The entry is already dead, yet registering succeeds and the termination is still delivered.
    // A client that found a device just before it went away therefore does not wait for a message
    // that has already passed.
    auto interest =
        world.Registry().AddInterestNotification(device, [&](RegistryEntry, uint32_t type) { types.push_back(type); });
    ASSERT_TRUE(interest);
    mMain.Pump();
    EXPECT_EQ(types, std::vector<uint32_t>{kMessageServiceIsTerminated});
    // An entry the registry does not know gives a null notification instead, unlike one that was
    // published and then terminated.
    EXPECT_FALSE(world.Registry().AddInterestNotification(0xDEAD, [](RegistryEntry, uint32_t) {}));
}

TEST_F(SimWorldTest, NoCallbackRunsAfterItsNotificationOrTheWorldIsGone)
{
    int calls = 0;
    std::unique_ptr<InterestNotification> again;   // outlives the world
    {
        SimWorld world(TwoUnits(), mBus, false);
        auto interest = world.Registry().AddInterestNotification(world.DeviceEntry(0),
                                                                 [&](RegistryEntry, uint32_t) { ++calls; });
        // The message is posted while the notification still exists, so the reset has to cancel
        // what is already queued and not just later messages.
        world.Registry().SendMessage(world.DeviceEntry(0), kMessageServiceWasClosed);
        interest.reset();
        mMain.Pump();
        EXPECT_EQ(calls, 0);

        again = world.Registry().AddInterestNotification(world.DeviceEntry(0),
                                                              [&](RegistryEntry, uint32_t) { ++calls; });
        // Queues a termination for `again`, and the end of the scope destroys the world before it
        // is delivered. mMain lives on, so the Pump below would run a callback that had survived.
        world.Unplug(0);
    }
    mMain.Pump();
    EXPECT_EQ(calls, 0);
}

TEST_F(SimWorldTest, UnitsAreOnTheBusWhilePluggedAndARestartRepublishesThem)
{
    SimWorld world(TwoUnits(), mBus, false);
    EXPECT_EQ(mBus.UnitAtNode(0xFFC5), world.Unit(1));
    world.Unplug(1);
    EXPECT_EQ(mBus.UnitAtNode(0xFFC5), nullptr);
    world.Replug(1);
    EXPECT_EQ(mBus.UnitAtNode(0xFFC5), world.Unit(1));

    const RegistryEntry device = world.DeviceEntry(0);
    // The restart is asked of the unit and not of the world, so the world has to notice it and
    // publish new entries by itself.
    world.Unit(0)->Restart();
    EXPECT_NE(world.DeviceEntry(0), device);
    EXPECT_FALSE(world.Registry().IsLive(device));
}

TEST_F(SimWorldTest, TheWorldTakesItsUnitsOffTheBusWhenItGoes)
{
    {
        SimWorld world(TwoUnits(), mBus, false);
        EXPECT_EQ(mBus.Units().size(), 2u);
    }
    EXPECT_TRUE(mBus.Units().empty());
}

TEST_F(SimWorldTest, ScopedWorldInstallsItsBusRegistryAudioDevicesAndTheUpdatersDevices)
{
    // An earlier world on its own bus stays installed throughout, so the getters still have
    // something to return when the inner scope ends, and the last checks can show that nothing of
    // `world` is left installed.
    SimBus earlierBus;
    SimWorld earlier(TwoUnits(), earlierBus, false);
    ScopedSimWorld installedEarlier(earlier);
    SimWorld world(TwoUnits(), mBus, false);
    {
        ScopedSimWorld installed(world);
        EXPECT_EQ(&GetFireWireAudio(), &mBus);
        EXPECT_EQ(&GetDeviceRegistry(), &world.Registry());
        EXPECT_EQ(&GetAudioDevices(), &world.Audio());
        EXPECT_EQ(&GetFireWireDevices(), &world.Devices());
    }
    EXPECT_NE(&GetFireWireAudio(), &mBus);
    EXPECT_NE(&GetDeviceRegistry(), &world.Registry());
    EXPECT_NE(&GetAudioDevices(), &world.Audio());
    EXPECT_NE(&GetFireWireDevices(), &world.Devices());
}

} // namespace
