/*
 * Turns registry arrivals and terminations into a list of unit records. DeviceAdded drains the
 * iterator and hands each engine to AddEngine, which climbs to the FireWire device, checks its
 * GUID, builds the command layer and mixer, appends the record and then tells the listener.
 * DeviceNotification goes the other way, through RemoveAt and TakeDown. The records share one
 * vector in order of arrival, so an index holds only until a unit leaves, while a GUID keeps
 * naming the same unit.
 */
#include "unit/DeviceList.h"

#include "protocol/Identity.h"
#include "unit/AVCIO.h"
#include "unit/DebugLog.h"
#include "unit/MixMatrix.h"
#include "unit/kvAVC.h"

using namespace platform;

namespace {

// The engine's ancestors up to the unit's FireWire device.
constexpr int kDeviceGenerations = 5;
constexpr const char* kManufacturerName = UnitIdentity::kManufacturerName;
constexpr const char* kProductNames[] = {UnitIdentity::kProductSL, UnitIdentity::kProductXL};

// The log shows a unit by the low 32 bits of its GUID, as a signed decimal.
int Low32(uint64_t guid)
{
    // Casting to uint32_t first drops the high half: 0x00000001FFFFFFFF logs as -1.
    return static_cast<int>(static_cast<uint32_t>(guid));
}

RegistryMatch EngineMatch()
{
    RegistryMatch match;
    match.className = std::string(kFireWireAudioEngineClass);
    match.properties.push_back({std::string(kManufacturerNameKey), {kManufacturerName}});
    match.properties.push_back({std::string(kProductNameKey), {std::begin(kProductNames), std::end(kProductNames)}});
    return match;
}

} // namespace

bool IsCorvaneGUID(uint64_t guid)
{
    return UnitIdentity::IsUnitGuid(guid);
}

bool IsXLModelGUID(uint64_t guid)
{
    return UnitIdentity::GuidModelField(guid) == UnitIdentity::kModelFieldXL;
}

DeviceNode::DeviceNode() = default;
DeviceNode::~DeviceNode() = default;
DeviceNode::DeviceNode(DeviceNode&&) noexcept = default;
DeviceNode& DeviceNode::operator=(DeviceNode&&) noexcept = default;

DeviceList::DeviceList(Listener* listener) : mListener(listener), mRegistry(GetDeviceRegistry())
{
    // Comes before the first arrivals, because the units already present are opened inside this
    // constructor.
    AllocateAVCResponseBuffer();
    mArrivals = mRegistry.AddMatchingNotification(
        EngineMatch(), [this](MatchingNotification& iterator) { DeviceAdded(iterator); });
    // Units already present are taken from the iterator here; later ones reach the same method
    // through the callback.
    if (mArrivals)
        DeviceAdded(*mArrivals);
}

DeviceList::~DeviceList()
{
    // Arrivals end first, so that no callback can append to mNodes while the records are taken
    // down.
    mArrivals.reset();
    FreeAVCResponseBuffer();
    // TakeDown is called directly, since RemoveAt would erase from the vector this loop is
    // walking.
    for (DeviceNode& node : mNodes) {
        DebugLog::Printf("- removed device %04d\n", Low32(node.mGUID));
        TakeDown(node);
    }
    mNodes.clear();
}

int DeviceList::GetCount() const
{
    return static_cast<int>(mNodes.size());
}

uint64_t DeviceList::GetGUID(int index) const
{
    // The negative test must precede the cast: -1 as a size_t would be a huge index.
    if (index < 0 || index >= GetCount())
        return kNoUnitGUID;
    return mNodes[static_cast<size_t>(index)].mGUID;
}

MixMatrix* DeviceList::GetMixer(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return mNodes[static_cast<size_t>(index)].mMixer.get();
}

MixMatrix* DeviceList::GetMixerByGUID(uint64_t guid) const
{
    for (const DeviceNode& node : mNodes) {
        if (node.mGUID == guid)
            return node.mMixer.get();
    }
    return nullptr;
}

bool DeviceList::IsModelXL(uint64_t guid) const
{
    for (const DeviceNode& node : mNodes) {
        if (node.mGUID == guid)
            return node.mIsModelXL;
    }
    return true;
}

kvAVC* DeviceList::OpenAVC(uint64_t guid)
{
    // Open returns 0 at once for a connection it already holds, so a call for an attached unit
    // causes no new probe. After a failed attach it probes and reads the boot info again.
    for (DeviceNode& node : mNodes) {
        if (node.mGUID == guid && node.mAVC)
            return node.mAVC->Open(node.mAVCIO) == 0 ? node.mAVC.get() : nullptr;
    }
    return nullptr;
}

void DeviceList::Dump() const
{
    DebugLog::Printf("%d Devices: ", GetCount());
    for (const DeviceNode& node : mNodes)
        DebugLog::Printf("[%04d] %p ", Low32(node.mGUID), static_cast<const void*>(node.mAVC.get()));
    DebugLog::Printf("\n");
}

void DeviceList::DeviceAdded(MatchingNotification& iterator)
{
    while (RegistryEntry engine = iterator.Next())
        AddEngine(engine);
    Dump();
}

void DeviceList::AddEngine(RegistryEntry engine)
{
    RegistryEntry entry = engine;
    // The climb is tested once, after the last step, together with the GUID lookup.
    for (int i = 0; i < kDeviceGenerations; ++i)
        entry = mRegistry.GetParent(entry);

    int64_t guidValue = 0;
    if (entry == kNoRegistryEntry || !mRegistry.GetNumberProperty(entry, kGUIDKey, &guidValue)) {
        DebugLog::Printf("******* DeviceAdded()... cfGUID == 0!\n");
        return;
    }
    const uint64_t guid = static_cast<uint64_t>(guidValue);
    // An engine whose device has a foreign GUID is dropped without a log line.
    if (!IsCorvaneGUID(guid))
        return;

    int64_t nodeValue = 0;
    if (!mRegistry.GetNumberProperty(entry, kNodeIDKey, &nodeValue)) {
        DebugLog::Printf("******* DeviceAdded()... cfNodeID == 0!\n");
        return;
    }
    // Read as an int, as the registry stores it.
    const uint32_t nodeId = static_cast<uint32_t>(static_cast<int32_t>(nodeValue));
    if (nodeId == 0) {
        DebugLog::Printf("DeviceAdded()... node for service 0x%08X is NULL\n", entry);
        return;
    }

    // The same entry seen again keeps its record. The same GUID under another entry means the unit
    // came back as a new service, so the old record makes way for a new one.
    for (size_t i = 0; i < mNodes.size(); ++i) {
        if (mNodes[i].mEntry == entry) {
            DebugLog::Printf("DeviceAdded()... 0x%08X already present\n", entry);
            return;
        }
        if (mNodes[i].mGUID == guid) {
            DebugLog::Printf("DeviceAdded()... serial %04d already present with a different service - deleting it.\n",
                             Low32(guid));
            // The listener hears of it as a removal, so the unit manager lets go of the old command
            // layer and reopens the unit when the new record's arrival follows.
            RemoveAt(i);
            // RemoveAt has moved the later records down one place, so the scan ends here rather
            // than go on with a stale index.
            break;
        }
    }

    DeviceNode node;
    node.mEntry = entry;
    node.mNodeID = nodeId;
    node.mGUID = guid;
    node.mIsModelXL = IsXLModelGUID(guid);
    // This first reference belongs to the record. A successful Open adds a second one, held by
    // kvAVC.
    node.mAVCIO = new AVCIO(node.mNodeID, node.mGUID);
    node.mAVC = std::make_unique<kvAVC>();
    DebugLog::Printf("new kvAVC = %p\n", static_cast<void*>(node.mAVC.get()));
    // A unit whose command layer did not attach stays listed; OpenAVC tries again.
    node.mAVC->Open(node.mAVCIO);
    // The mixer keeps the raw kvAVC pointer. Moving the record into the vector, or growing the
    // vector, moves the unique_ptr but not the object it points to.
    node.mMixer = std::make_unique<MixMatrix>(node.mAVC.get());
    mNodes.push_back(std::move(node));

    // Registered after the push_back, because DeviceNotification finds the record by searching
    // mNodes.
    mNodes.back().mNotification = mRegistry.AddInterestNotification(
        entry, [this](RegistryEntry service, uint32_t messageType) { DeviceNotification(service, messageType); });
    DebugLog::Printf("DeviceAdded()... created node for service 0x%08X ", entry);
    DebugLog::Printf("guid [%04d]\n ", Low32(guid));
    // Told last, so that the listener can already look up the mixer or call OpenAVC with this
    // GUID.
    if (mListener)
        mListener->OnDeviceAdded(guid);
}

void DeviceList::DeviceNotification(RegistryEntry service, uint32_t messageType)
{
    switch (messageType) {
    case kMessageServiceIsTerminated:
        DebugLog::Printf("kIOMessageServiceIsTerminated - 0x%08X\n", service);
        // Matched by entry, not by GUID: a late message about a replaced service finds nothing and
        // leaves the new record alone.
        for (size_t i = 0; i < mNodes.size(); ++i) {
            if (mNodes[i].mEntry == service) {
                DebugLog::Printf("- removed device %04d\n", Low32(mNodes[i].mGUID));
                RemoveAt(i);
                break;
            }
        }
        Dump();
        break;
    case kMessageServiceWasClosed:
        DebugLog::Printf("kIOMessageServiceWasClosed - 0x%08X\n", service);
        break;
    default:
        DebugLog::Printf("DeviceNotification() unknown message type 0x%x ", messageType);
        DebugLog::Printf(" (service 0x%08X)\n", service);
        break;
    }
}

void DeviceList::TakeDown(DeviceNode& node)
{
    // kvAVC holds the second reference to the connection; deleting it after this release closes it.
    if (node.mAVCIO) {
        node.mAVCIO->Release();
        node.mAVCIO = nullptr;
    }
    node.mNotification.reset();
    if (node.mAVC) {
        // Close gives back kvAVC's reference and clears its pointer, so the Close in its
        // destructor then does nothing.
        node.mAVC->Close();
        node.mAVC.reset();
    }
    // The mixer can go after the kvAVC it points to, because its destructor does not use that
    // pointer.
    node.mMixer.reset();
}

void DeviceList::RemoveAt(size_t index)
{
    // Copied first, since the erase destroys the record before the listener is told.
    const uint64_t guid = mNodes[index].mGUID;
    TakeDown(mNodes[index]);
    mNodes.erase(mNodes.begin() + static_cast<std::ptrdiff_t>(index));
    if (mListener)
        mListener->OnDeviceRemoved(guid);
}
