/*
 * Runs the device list against a simulated FireWire world and checks how units enter, leave and
 * re-enter it. A test changes the world by unplugging, replugging or publishing registry entries,
 * then pumps the main-thread queue so that the list handles the notifications. The results are
 * read from three sides: the list's own lookups, the events recorded by the listener, and the
 * exact log text. Main-thread poster, clock, bus and log path are installed globally by the
 * fixture, so each list has to live inside a test body and end before the fixture does.
 */
#include "unit/DeviceList.h"

#include "platform/Clock.h"
#include "platform/FireWireAudio.h"
#include "platform/MainThread.h"
#include "sim/SimWorld.h"
#include "unit/AVCIO.h"
#include "unit/DebugLog.h"
#include "unit/kvAVC.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace platform::sim;
namespace fs = std::filesystem;

namespace {

// GUIDs written out by hand: company 0x0C0A7E, 0x01, model field, serial.
constexpr uint64_t kXLGUID = 0x0C0A7E0100030C23;   // serial 3107, low 32 bits 199715
// The low 32 bits are the model field times 65536 plus the serial: 6 * 65536 + 2210 = 395426. That
// sum, not the serial alone, is the number the log shows in square brackets.
constexpr uint64_t kSLGUID = 0x0C0A7E01000608A2;   // serial 2210, low 32 bits 395426

// Keeps additions and removals in one list of strings, so a single comparison checks the kind, the
// GUID and the order of the calls together.
class RecordingListener final : public DeviceList::Listener {
public:
    void OnDeviceAdded(uint64_t guid) override { events.push_back("added " + Hex(guid)); }
    void OnDeviceRemoved(uint64_t guid) override { events.push_back("removed " + Hex(guid)); }

    static std::string Hex(uint64_t guid)
    {
        // Sixteen digits and the terminator need 17 bytes. The fixed width keeps leading zeros, so
        // the events match the GUIDs written out in the tests.
        char text[20];
        std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(guid));
        return text;
    }

    std::vector<std::string> events;
};

// Spells a registry entry the way the log does, with eight upper-case digits, so that expected log
// lines can be built from live entries.
std::string Entry(RegistryEntry entry)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", entry);
    return text;
}

// A world of one XL and one SL, installed with the main-thread queue, virtual time and the log in a file.
class DeviceListTest : public ::testing::Test {
protected:
    DeviceListTest()
        : mPreviousPoster(SetMainThread(&mMain)), mClockScope(mClock), mBusScope(mBus),
          mWorld(Scenario(), mBus, false), mWorldScope(mWorld)
    {
        char pattern[] = "/tmp/corvane-devicelist-XXXXXX";
        if (mkdtemp(pattern))
            mDir = pattern;
        DebugLog::SetLogFilePath((mDir / "CorvaneDeckLog.txt").string());
        DebugLog::SetMode(DebugLog::kFile);
    }
    // This body runs before the members are destroyed, so the earlier poster is back in place
    // while mMain still exists.
    ~DeviceListTest() override
    {
        DebugLog::SetMode(DebugLog::kStandardError);
        DebugLog::SetLogFilePath("");
        fs::remove_all(mDir);
        SetMainThread(mPreviousPoster);
    }

    // The order here fixes the indexes used throughout: unit 0 is the XL with serial 3107 and unit
    // 1 is the SL with serial 2210. It is static because the constructor calls it while the
    // members are still being set up.
    static SimScenario Scenario()
    {
        SimScenario scenario;
        scenario.units.push_back({true, 3107, 44100, 0, 0, ""});
        scenario.units.push_back({false, 2210, 48000, 0, 0, ""});
        return scenario;
    }

    // Reading also deletes the file, so each call returns just the text logged since the previous
    // one. Tests call it and drop the result to discard start-up text before the step they
    // examine. The inner block closes the stream before the removal.
    std::string TakeLog()
    {
        std::string text;
        {
            std::ifstream in(DebugLog::LogFilePath(), std::ios::binary);
            std::ostringstream read;
            read << in.rdbuf();
            text = read.str();
        }
        fs::remove(DebugLog::LogFilePath());
        return text;
    }

    static bool Has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

    // A unit-like chain of our own: device entry, four entries between, and an engine of the unit's class.
    RegistryEntry PublishChain(std::optional<int64_t> guid, std::optional<int64_t> node, RegistryEntry* device)
    {
        SimRegistry& registry = mWorld.Registry();
        SimRegistry::EntrySpec spec;
        spec.className = "FireWireDevice";
        // An empty optional leaves the property out altogether, which is a different case from
        // publishing it with the value 0.
        if (guid)
            spec.numbers.emplace_back(kGUIDKey, *guid);
        if (node)
            spec.numbers.emplace_back(kNodeIDKey, *node);
        // The caller gets the device entry, not the engine, because the device entry is what the
        // log names. The engine ends up five levels below it, so the list has to climb to find the
        // GUID.
        RegistryEntry parent = *device = registry.Publish(spec);
        for (int i = 0; i < 4; ++i)
            parent = registry.Publish({"Between", parent, {}, {}});
        return PublishEngine(parent, "DeckXL");
    }

    // The maker name is fixed and the product name is the caller's choice. Discovery goes by both,
    // so an engine of another maker has to be published by hand.
    RegistryEntry PublishEngine(RegistryEntry parent, const char* product)
    {
        return mWorld.Registry().Publish({std::string(kFireWireAudioEngineClass),
                                          parent,
                                          {{std::string(kManufacturerNameKey), "Orvalen"},
                                           {std::string(kProductNameKey), product}},
                                          {}});
    }

    // Declaration order is construction order: the world is built on the bus, and each scope
    // follows the object it installs. Destruction runs backwards, so a scope ends before its
    // object goes away.
    ManualPoster mMain;
    MainThreadPoster* mPreviousPoster;
    VirtualClock mClock;
    ScopedClock mClockScope;
    SimBus mBus;
    ScopedFireWireAudio mBusScope;
    SimWorld mWorld;
    ScopedSimWorld mWorldScope;
    RecordingListener mListener;
    fs::path mDir;
};

// Each rejected row changes one part of an acceptable GUID, apart from the all-ones value, so a
// failure points at the field whose check broke.
TEST(DeviceListGUIDTest, OnlyThisMakersTwoModelsPass)
{
    struct Case {
        uint64_t guid;
        bool accepted;
        bool xl;
    };
    const Case cases[] = {
        {0x0C0A7E0100030C23, true, true},     // XL
        {0x0C0A7E0100060001, true, false},    // SL
        {0x0C0A7E0100030000, true, true},     // serial 0
        {0xFF0A7E0100060001, true, false},    // the company's top byte is not looked at
        {0x0C0A7E0100040001, false, false},   // model field 4
        {0x0C0A7E0100000001, false, false},   // model field 0
        {0x0C0A7E0110030001, false, false},   // model field 0x1003
        {0x0C0A7E0200030001, false, true},    // 0x02 in bits 32-39
        {0x0C0A7E0000030001, false, true},    // 0x00 in bits 32-39
        {0x02C0DF0100030001, false, true},    // another company
        {0x0200DE0100030001, false, true},    // another company, middle byte
        {0xFFFFFFFFFFFFFFFF, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RecordingListener::Hex(c.guid));
        EXPECT_EQ(IsCorvaneGUID(c.guid), c.accepted);
        // The model question is asked for accepted GUIDs alone, so the xl value in the rejected
        // rows is not tested.
        if (c.accepted) {
            EXPECT_EQ(IsXLModelGUID(c.guid), c.xl);
        }
    }
}

TEST_F(DeviceListTest, UnitsPresentAtTheStartAreListedBeforeTheConstructorReturns)
{
    DeviceList list(&mListener);
    // There is no Pump before this line: units already present must be listed by the constructor
    // itself, not through the queue.
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetGUID(0), kXLGUID);
    EXPECT_EQ(list.GetGUID(1), kSLGUID);
    EXPECT_EQ(mListener.events,
              (std::vector<std::string>{"added 0C0A7E0100030C23", "added 0C0A7E01000608A2"}));
    EXPECT_NE(list.GetMixer(0), nullptr);
    EXPECT_EQ(list.GetMixerByGUID(kSLGUID), list.GetMixer(1));
    EXPECT_TRUE(list.IsModelXL(kXLGUID));
    EXPECT_FALSE(list.IsModelXL(kSLGUID));
    EXPECT_NE(list.OpenAVC(kXLGUID), nullptr);
    // The response buffer is a global that exists while a list does; the test on ending discovery
    // expects it to be null again.
    EXPECT_NE(g_AVCResponseBuffer, nullptr);

    const std::string log = TakeLog();
    EXPECT_TRUE(Has(log, "DeviceAdded()... created node for service " + Entry(mWorld.DeviceEntry(0)) +
                             " guid [199715]\n "));
    EXPECT_TRUE(Has(log, "DeviceAdded()... created node for service " + Entry(mWorld.DeviceEntry(1)) +
                             " guid [395426]\n "));
    EXPECT_TRUE(Has(log, "new kvAVC = 0x"));
    EXPECT_TRUE(Has(log, "2 Devices: [199715] 0x"));
    // Nothing may be left in the queue, or the first Pump in another test would mix start-up work
    // with the change it examines.
    EXPECT_EQ(mMain.Pending(), 0u);
}

TEST_F(DeviceListTest, LookupsOutsideTheListAnswerTheirDefaults)
{
    DeviceList list(&mListener);
    EXPECT_EQ(list.GetGUID(5), 0xFFFFFFFFFFFFFFFFu);
    // With two units the valid numbers are 0 and 1, so 2 is the first one past the end. Together
    // with 5 and -1 it catches an off-by-one and a missing check for negatives.
    EXPECT_EQ(list.GetGUID(2), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(list.GetGUID(-1), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(list.GetMixer(2), nullptr);
    EXPECT_EQ(list.GetMixerByGUID(0x0C0A7E0100030001), nullptr);
    EXPECT_TRUE(list.IsModelXL(0x0C0A7E0100060001));   // an SL GUID, but no unit has it
    EXPECT_EQ(list.OpenAVC(0x0C0A7E0100030001), nullptr);
}

TEST_F(DeviceListTest, RemovingUnitZeroMakesTheNextUnitNumberZero)
{
    DeviceList list(&mListener);
    // Saved before the unplug, because the later checks need the entry that goes away and the unit
    // comes back under a different one.
    const RegistryEntry removed = mWorld.DeviceEntry(0);
    const size_t connections = mBus.OpenConnections();
    TakeLog();
    mWorld.Unplug(0);
    mMain.Pump();
    ASSERT_EQ(list.GetCount(), 1);
    // Numbers are positions, not identities: the SL moves from 1 to 0. Code that has to keep hold
    // of a unit across changes needs its GUID.
    EXPECT_EQ(list.GetGUID(0), kSLGUID);
    EXPECT_EQ(list.GetMixerByGUID(kXLGUID), nullptr);
    EXPECT_EQ(mListener.events.back(), "removed 0C0A7E0100030C23");
    EXPECT_EQ(mBus.OpenConnections(), connections - 1);
    // The list must also drop its interest in the dead entry, or a late message could reach a
    // record that is gone.
    EXPECT_EQ(mWorld.Registry().InterestCount(removed), 0u);
    const std::string log = TakeLog();
    EXPECT_TRUE(Has(log, "kIOMessageServiceIsTerminated - " + Entry(removed) + "\n- removed device 199715\n1 Devices: "
                                                                               "[395426] 0x"));

    // Back under a new entry, it takes the next number.
    mWorld.Replug(0);
    mMain.Pump();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetGUID(1), kXLGUID);
    EXPECT_EQ(mListener.events.back(), "added 0C0A7E0100030C23");
}

TEST_F(DeviceListTest, AUnitBackUnderANewEntryIsRemovedThenAddedAtTheEnd)
{
    DeviceList list(&mListener);
    mListener.events.clear();
    kvAVC* oldAVC = list.OpenAVC(kXLGUID);
    ASSERT_NE(oldAVC, nullptr);
    const size_t connections = mBus.OpenConnections();
    TakeLog();
    mWorld.Republish(0, true);   // the new entry comes before the old one is terminated
    mMain.Pump();

    ASSERT_EQ(list.GetCount(), 2);
    // The XL was number 0 and is now number 1. It is not updated in place: the old record is
    // deleted and a new one is appended.
    EXPECT_EQ(list.GetGUID(0), kSLGUID);
    EXPECT_EQ(list.GetGUID(1), kXLGUID);
    EXPECT_EQ(mListener.events,
              (std::vector<std::string>{"removed 0C0A7E0100030C23", "added 0C0A7E0100030C23"}));
    EXPECT_EQ(mBus.OpenConnections(), connections);   // the old connection closed, a new one opened
    // This asks just for a non-null pointer. A comparison with oldAVC would prove nothing, since a
    // new object may be given the old address.
    EXPECT_NE(list.OpenAVC(kXLGUID), nullptr);
    const std::string log = TakeLog();
    EXPECT_TRUE(Has(log, "DeviceAdded()... serial 199715 already present with a different service - deleting it.\n"));
    EXPECT_TRUE(Has(log, "created node for service " + Entry(mWorld.DeviceEntry(0))));
    // The old record goes while the new entry is being added. When the old entry's termination
    // arrives afterwards it matches no record, so the usual removal line must not appear.
    EXPECT_FALSE(Has(log, "- removed device"));
}

TEST_F(DeviceListTest, AnEngineReportedAgainIsSkippedAndTheRestOfTheReportIsHandled)
{
    DeviceList list(&mListener);
    // Unit 1 leaves first so that its return can share a report with the duplicate engine
    // published below.
    mWorld.Unplug(1);
    mMain.Pump();
    mListener.events.clear();
    TakeLog();
    // A second engine of unit 0 (its other direction) and unit 1 coming back, in one report.
    PublishEngine(mWorld.Registry().GetParent(mWorld.EngineEntry(0)), "DeckXL");
    mWorld.Replug(1);
    // One pumped task means both arrivals came in the same report. If the handler stopped at the
    // engine it already knows, unit 1 would stay missing.
    EXPECT_EQ(mMain.Pump(), 1u);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetGUID(1), kSLGUID);
    EXPECT_EQ(mListener.events, std::vector<std::string>{"added 0C0A7E01000608A2"});
    const std::string log = TakeLog();
    EXPECT_TRUE(Has(log, "DeviceAdded()... " + Entry(mWorld.DeviceEntry(0)) + " already present\n"));
}

TEST_F(DeviceListTest, EnginesWithoutAUsableDeviceAreSkipped)
{
    DeviceList list(&mListener);
    mListener.events.clear();
    TakeLog();
    RegistryEntry noGUID = 0;
    RegistryEntry noNode = 0;
    RegistryEntry nodeZero = 0;
    RegistryEntry modelFour = 0;
    RegistryEntry tagTwo = 0;
    // Five unusable chains, each failing for its own reason: no GUID, no node, a node of 0, model
    // field 4, and 0x02 where 0x01 is required. The first three leave log lines; the last two are
    // passed over without their entries being named.
    PublishChain(std::nullopt, 0xFFC7, &noGUID);
    PublishChain(0x0C0A7E0100030007, std::nullopt, &noNode);
    PublishChain(0x0C0A7E0100030008, 0, &nodeZero);
    PublishChain(0x0C0A7E0100040009, 0xFFC8, &modelFour);
    PublishChain(0x0C0A7E020003000A, 0xFFC9, &tagTwo);
    // A unit's chain with a second engine of another maker: only its own engine is reported.
    RegistryEntry ignored = 0;
    PublishChain(0x0C0A7E010003000B, 0xFFCA, &ignored);
    mWorld.Registry().Publish({std::string(kFireWireAudioEngineClass), mWorld.Registry().GetParent(ignored),
                               {{std::string(kManufacturerNameKey), "Someone"}, {std::string(kProductNameKey), "DeckXL"}},
                               {}});
    mMain.Pump();

    EXPECT_EQ(list.GetCount(), 3);   // the last chain's own DeckXL engine is a unit
    EXPECT_EQ(list.GetGUID(2), 0x0C0A7E010003000Bu);
    EXPECT_EQ(mListener.events, std::vector<std::string>{"added 0C0A7E010003000B"});
    const std::string log = TakeLog();
    EXPECT_TRUE(Has(log, "******* DeviceAdded()... cfGUID == 0!\n"));
    EXPECT_TRUE(Has(log, "******* DeviceAdded()... cfNodeID == 0!\n"));
    // A node property of 0 gets further than a missing one. It passes the check behind the
    // cfNodeID line and is refused later, when no node can be made for the service.
    EXPECT_TRUE(Has(log, "DeviceAdded()... node for service " + Entry(nodeZero) + " is NULL\n"));
    EXPECT_FALSE(Has(log, Entry(modelFour)));
    EXPECT_FALSE(Has(log, Entry(tagTwo)));
}

TEST_F(DeviceListTest, MessagesOtherThanTerminationOnlyLog)
{
    DeviceList list(&mListener);
    mListener.events.clear();
    const RegistryEntry device = mWorld.DeviceEntry(1);
    TakeLog();
    mWorld.Registry().SendMessage(device, kMessageServiceWasClosed);
    // A message code the list has no name for: it must be logged as a number and otherwise
    // ignored.
    mWorld.Registry().SendMessage(device, 0xE0000200);
    mMain.Pump();
    // Called directly because no unit has this service, so the registry would have nobody to
    // deliver it to. The message and the list of devices are still logged, but nothing is removed.
    list.DeviceNotification(0x00001234, kMessageServiceIsTerminated);   // a service nobody listed
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(mListener.events.empty());
    char dump[80];
    // The same %p conversion is used as in the log, so the pointers are spelled alike on any
    // platform. OpenAVC returns the objects that are already attached, so asking for them here
    // does not change the list.
    std::snprintf(dump, sizeof dump, "2 Devices: [199715] %p [395426] %p \n",
                  static_cast<void*>(list.OpenAVC(kXLGUID)), static_cast<void*>(list.OpenAVC(kSLGUID)));
    EXPECT_EQ(TakeLog(), "kIOMessageServiceWasClosed - " + Entry(device) + "\n" +
                             "DeviceNotification() unknown message type 0xe0000200  (service " + Entry(device) +
                             ")\n" + "kIOMessageServiceIsTerminated - 0x00001234\n" + dump);
}

TEST_F(DeviceListTest, AUnitWhoseCommandLayerDidNotAttachIsListedAndRetried)
{
    // The boot-information block cannot be read for the first two attempts.
    mWorld.Unit(1)->Script(TransferKind::QuadletRead, 0xFFFF, 0xC8020000, kIOReturnError, 2);
    // The failures are scripted before the list exists because its constructor makes the first
    // attempt. The first OpenAVC uses up the second failure, and the next call succeeds.
    DeviceList list(&mListener);
    ASSERT_EQ(list.GetCount(), 2);
    // A failed command layer does not cost the unit its place: it is listed, announced and has a
    // mixer, while OpenAVC tries again on demand.
    EXPECT_NE(list.GetMixer(1), nullptr);
    EXPECT_EQ(mListener.events.back(), "added 0C0A7E01000608A2");
    EXPECT_EQ(list.OpenAVC(kSLGUID), nullptr);   // the second failure
    kvAVC* avc = list.OpenAVC(kSLGUID);
    ASSERT_NE(avc, nullptr);
    EXPECT_TRUE(avc->mValid);
    // Once attached, the object is kept, so a further call returns the same pointer instead of
    // attaching again.
    EXPECT_EQ(list.OpenAVC(kSLGUID), avc);
}

TEST_F(DeviceListTest, EndingDiscoveryReleasesEveryUnitWithoutTellingTheListener)
{
    {
        // The inner block ends the list's life while the world goes on, so whatever the list
        // failed to give back can still be counted.
        DeviceList list(&mListener);
        mListener.events.clear();
        EXPECT_EQ(mBus.OpenConnections(), 2u);
        TakeLog();
    }
    // The events were cleared after start-up, so an empty list here shows that the destructor
    // released both units without calling the listener.
    EXPECT_TRUE(mListener.events.empty());
    EXPECT_EQ(mBus.OpenConnections(), 0u);
    EXPECT_EQ(g_AVCResponseBuffer, nullptr);
    EXPECT_EQ(mWorld.Registry().InterestCount(mWorld.DeviceEntry(0)), 0u);
    // Matching has to end along with the interests; otherwise an arrival would call into a list
    // that no longer exists.
    EXPECT_EQ(mWorld.Registry().MatchingCount(), 0u);
    EXPECT_EQ(TakeLog(), "- removed device 199715\n- removed device 395426\n");

    // Arrivals after the end reach nobody.
    mWorld.Unplug(0);
    mWorld.Replug(0);
    mMain.Pump();
    EXPECT_TRUE(mListener.events.empty());
}

TEST_F(DeviceListTest, ARestartAfterABandChangeBringsTheUnitBackAsANewRecord)
{
    DeviceList list(&mListener);
    mListener.events.clear();
    kvAVC* avc = list.OpenAVC(kXLGUID);
    ASSERT_NE(avc, nullptr);
    CoeffValue rate{84, 4};   // 96 kHz: another band
    EXPECT_EQ(avc->SetValues(&rate, 1), 0);
    // The band change makes the unit leave and return on the bus, and the list sees that through
    // the queue. The avc pointer belongs to the old record, so it is not used after this line.
    mMain.Pump();
    EXPECT_EQ(mListener.events,
              (std::vector<std::string>{"removed 0C0A7E0100030C23", "added 0C0A7E0100030C23"}));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetGUID(1), kXLGUID);
    // Virtual time moves past the restart, so the unit answers again without the test really
    // waiting.
    mClock.Advance(SimUnit::kDefaultRestartUs);
    EXPECT_NE(list.OpenAVC(kXLGUID), nullptr);
}

} // namespace
