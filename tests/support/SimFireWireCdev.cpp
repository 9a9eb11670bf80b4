#include "tests/support/SimFireWireCdev.h"

#include "platform/Clock.h"
#include "sim/SimBus.h"
#include "sim/SimUnit.h"

#include <cerrno>

namespace platform::linux_backend {

namespace {

constexpr const char* kNodePrefix = "/dev/fw";

int Fail(int error)
{
    errno = error;
    return -1;
}

std::string Path(size_t index)
{
    return kNodePrefix + std::to_string(index);
}

} // namespace

SimFireWireCdev::SimFireWireCdev()
{
    AddCard();
}

SimFireWireCdev::~SimFireWireCdev() = default;

std::string SimFireWireCdev::AddSlotLocked(Slot slot)
{
    // core-device.c, fw_device_init: the minor is idr_alloc's lowest free one, so a device shut down
    // leaves its number to the next.
    size_t minor = 0;
    while (LiveSlotLocked(Path(minor)))
        ++minor;
    slot.path = Path(minor);
    mSlots.push_back(slot);
    return slot.path;
}

SimFireWireCdev::Slot* SimFireWireCdev::LiveSlotLocked(const std::string& path)
{
    for (Slot& slot : mSlots)
        if (slot.path == path && !slot.shutDown)
            return &slot;
    return nullptr;
}

uint32_t SimFireWireCdev::AddCard()
{
    std::lock_guard lock(mMutex);
    mCards.push_back(Card{});
    Slot local;
    local.local = true;
    local.card = static_cast<uint32_t>(mCards.size() - 1);
    local.guid = kLocalGuid + local.card;
    AddSlotLocked(local);
    return local.card;
}

void SimFireWireCdev::Attach(sim::SimBus& bus, uint32_t card)
{
    std::lock_guard lock(mMutex);
    mBuses.emplace_back(&bus, card);
    SyncLocked();
}

std::string SimFireWireCdev::AddTarget(std::shared_ptr<SimCdevTarget> target, uint32_t card)
{
    std::lock_guard lock(mMutex);
    SyncLocked();
    Slot slot;
    slot.card = card;
    slot.guid = target->Guid();
    slot.lastNodeId = target->NodeId();
    slot.resolve = [target] { return target; };
    return AddSlotLocked(slot);
}

void SimFireWireCdev::RefreshLocked()
{
    // A unit on a bus with no device yet, or only one shut down, gets a device.
    for (const auto& entry : mBuses) {
        const auto& bus = entry.first;
        for (const std::shared_ptr<sim::SimUnit>& unit : bus->Units()) {
            const uint64_t guid = unit->Guid();
            if (mSlotOfGuid.count(guid))
                continue;
            Slot slot;
            slot.card = entry.second;
            slot.guid = guid;
            slot.lastNodeId = unit->NodeId();
            slot.resolve = [bus, guid]() -> std::shared_ptr<SimCdevTarget> {
                std::shared_ptr<sim::SimUnit> found = bus->UnitWithGuid(guid);
                return found ? MakeUnitTarget(found) : nullptr;
            };
            mSlotOfGuid[guid] = mSlots.size();
            AddSlotLocked(slot);
        }
    }
}

void SimFireWireCdev::SyncLocked()
{
    const uint64_t now = platform::GetClock().NowUs();
    for (size_t i = 0; i < mSlots.size(); ++i) {
        Slot& slot = mSlots[i];
        if (slot.local || slot.shutDown)
            continue;
        if (slot.gone && now >= slot.goneAtUs + kShutdownDelayUs) {
            // fw_device_shutdown after SHUTDOWN_DELAY: the device is unregistered, its files hang up,
            // and the unit, should it come back, is a new device.
            slot.shutDown = true;
            std::erase_if(mSlotOfGuid, [i](const auto& entry) { return entry.second == i; });
            continue;
        }
        const bool present = !slot.removed && slot.resolve && slot.resolve();
        if (!slot.gone && !present) {
            // core-device.c, fw_node_event (FW_NODE_DESTROYED): the device becomes FW_DEVICE_GONE and keeps
            // the node id and generation it had; its files get no bus-reset event, and its ioctls still
            // work. The node's leaving is a bus reset for the others on the card.
            slot.gone = true;
            slot.goneAtUs = now;
            slot.goneGeneration = mCards[slot.card].generation;
            ResetLocked(slot.card, 0);
        } else if (slot.gone && present) {
            // lookup_existing_device: a gone device whose GUID comes back takes the node again, and its
            // files hear of the bus reset that brought it.
            slot.gone = false;
            ResetLocked(slot.card, 0);
        }
        if (present)
            slot.lastNodeId = NodeIdLocked(slot);
    }
    RefreshLocked();
}

std::vector<SimFireWireCdev::Device> SimFireWireCdev::Devices()
{
    std::lock_guard lock(mMutex);
    SyncLocked();
    // sysfs lists a device until it is shut down, a gone one included.
    std::vector<Device> devices;
    for (const Slot& slot : mSlots)
        if (!slot.shutDown)
            devices.push_back({slot.path, slot.guid, slot.card, slot.local});
    return devices;
}

std::vector<CdevUnitNode> SimFireWireCdev::UnitNodes()
{
    std::vector<CdevUnitNode> nodes;
    for (const Device& device : Devices())
        if (!device.local)
            nodes.push_back({device.path, device.guid, 0});
    return nodes;
}

std::shared_ptr<SimCdevTarget> SimFireWireCdev::TargetLocked(const Slot& slot) const
{
    return OffBusLocked(slot) || !slot.resolve ? nullptr : slot.resolve();
}

bool SimFireWireCdev::OffBusLocked(const Slot& slot) const
{
    return !slot.local && (slot.gone || slot.shutDown);
}

bool SimFireWireCdev::ShutDownLocked(const File& file) const
{
    return mSlots[file.slot].shutDown;
}

SimFireWireCdev::File* SimFireWireCdev::FileLocked(int fd)
{
    auto found = mFiles.find(fd);
    return found == mFiles.end() ? nullptr : &found->second;
}

uint32_t SimFireWireCdev::NodeIdLocked(const Slot& slot) const
{
    if (slot.local)
        return kLocalNodeId;
    if (OffBusLocked(slot))
        return slot.lastNodeId;
    if (slot.renumbered)
        return slot.renumbered;
    const std::shared_ptr<SimCdevTarget> target = TargetLocked(slot);
    return target ? target->NodeId() : 0;
}

void SimFireWireCdev::ChangeSlot(const std::string& path, const std::function<void(Slot&)>& change)
{
    std::lock_guard lock(mMutex);
    SyncLocked();
    if (Slot* slot = LiveSlotLocked(path))
        change(*slot);
    SyncLocked();
}

void SimFireWireCdev::SetPermissionDenied(const std::string& path, bool denied)
{
    ChangeSlot(path, [denied](Slot& slot) { slot.denied = denied; });
}

void SimFireWireCdev::FailInfo(const std::string& path, int error)
{
    ChangeSlot(path, [error](Slot& slot) { slot.infoError = error; });
}

void SimFireWireCdev::SetMaxRec(const std::string& path, uint32_t maxRec)
{
    ChangeSlot(path, [maxRec](Slot& slot) { slot.maxRec = maxRec; });
}

void SimFireWireCdev::ShortenNextReadAnswer(uint32_t bytes)
{
    std::lock_guard lock(mMutex);
    mShortenNextRead = true;
    mShortReadBytes = bytes;
}

void SimFireWireCdev::Remove(const std::string& path)
{
    ChangeSlot(path, [](Slot& slot) { slot.removed = true; });
}

void SimFireWireCdev::ReplaceRom(const std::string& path, std::shared_ptr<SimCdevTarget> target)
{
    std::lock_guard lock(mMutex);
    Slot* slot = LiveSlotLocked(path);
    if (!slot)
        return;
    // core-device.c, fw_device_refresh: a ROM reread after a bus reset that differs from the one the
    // device had is read in whole into the same device, which keeps its minor; its units are made
    // anew and userspace hears a "change" uevent. Its files get the reset's event (fw_device_cdev_update).
    const size_t index = static_cast<size_t>(slot - mSlots.data());
    std::erase_if(mSlotOfGuid, [index](const auto& entry) { return entry.second == index; });
    slot->guid = target->Guid();
    slot->lastNodeId = target->NodeId();
    slot->renumbered = 0;
    slot->gone = false;
    slot->resolve = [target] { return target; };
    mSlotOfGuid[slot->guid] = index;
    ResetLocked(slot->card, 0);
    SyncLocked();
}

fw_cdev_event_bus_reset SimFireWireCdev::BusResetLocked(const Slot& slot, uint64_t closure) const
{
    // This host's controller is root, bus manager and resource manager alike.
    fw_cdev_event_bus_reset reset{};
    reset.closure = closure;
    reset.type = FW_CDEV_EVENT_BUS_RESET;
    reset.node_id = NodeIdLocked(slot);
    reset.local_node_id = kLocalNodeId;
    reset.bm_node_id = kLocalNodeId;
    reset.irm_node_id = kLocalNodeId;
    reset.root_node_id = kLocalNodeId;
    reset.generation = OffBusLocked(slot) ? slot.goneGeneration : mCards[slot.card].generation;
    return reset;
}

void SimFireWireCdev::ResetBusOnNextRequest(uint64_t eventDelayUs)
{
    std::lock_guard lock(mMutex);
    mResetOnNextRequest = true;
    mResetEventDelayUs = eventDelayUs;
}

void SimFireWireCdev::LoseNextResponseToReset()
{
    std::lock_guard lock(mMutex);
    mLoseNextResponse = true;
}

void SimFireWireCdev::ResetBus(uint32_t card, const std::map<std::string, uint32_t>& renumber)
{
    std::lock_guard lock(mMutex);
    SyncLocked();
    // Node ids are given anew by every reset, with no uevent; the device nodes stay.
    for (Slot& slot : mSlots) {
        const auto id = renumber.find(slot.path);
        if (slot.card == card && !slot.shutDown && id != renumber.end())
            slot.renumbered = id->second;
    }
    ResetLocked(card, 0);
}

void SimFireWireCdev::SetInterim(bool interim, uint64_t delayUs)
{
    std::lock_guard lock(mMutex);
    mInterim = interim;
    mInterimDelayUs = delayUs;
}

void SimFireWireCdev::ScriptRcode(uint32_t rcode, int count)
{
    std::lock_guard lock(mMutex);
    mScriptedRcode = rcode;
    mScriptedCount = count;
}

uint32_t SimFireWireCdev::Generation(uint32_t card) const
{
    std::lock_guard lock(mMutex);
    return mCards.at(card).generation;
}

size_t SimFireWireCdev::OpenFiles() const
{
    std::lock_guard lock(mMutex);
    return mFiles.size();
}

size_t SimFireWireCdev::UnreleasedRequests() const
{
    std::lock_guard lock(mMutex);
    return mUnreleased.size();
}

size_t SimFireWireCdev::RequestsSent() const
{
    std::lock_guard lock(mMutex);
    return mRequests;
}

uint32_t SimFireWireCdev::LargestPayload() const
{
    std::lock_guard lock(mMutex);
    return mLargestPayload;
}

std::vector<std::string> SimFireWireCdev::OpenedPaths() const
{
    std::lock_guard lock(mMutex);
    return mOpened;
}

std::vector<std::string> SimFireWireCdev::FireWireNodes()
{
    std::lock_guard lock(mMutex);
    SyncLocked();
    std::vector<std::string> nodes;
    for (const Slot& slot : mSlots)
        if (!slot.shutDown)
            nodes.push_back(slot.path);
    return nodes;
}

int SimFireWireCdev::Open(const char* path, int /*flags*/)
{
    std::lock_guard lock(mMutex);
    SyncLocked();
    if (!path)
        return Fail(EFAULT);
    Slot* slot = LiveSlotLocked(path);
    if (!slot) {
        // core-cdev.c, fw_device_op_open: ENODEV for a device node whose device is shut down.
        for (const Slot& old : mSlots)
            if (old.path == path)
                return Fail(ENODEV);
        return Fail(ENOENT);
    }
    if (slot->denied)
        return Fail(EACCES);
    const int fd = mNextFd++;
    mFiles[fd].slot = static_cast<size_t>(slot - mSlots.data());
    mOpened.push_back(slot->path);
    return fd;
}

int SimFireWireCdev::Close(int fd)
{
    std::lock_guard lock(mMutex);
    if (!mFiles.erase(fd))
        return Fail(EBADF);
    // Closing releases what the kernel still held for the file: its ranges and pending requests.
    std::erase_if(mUnreleased, [fd](const auto& entry) { return entry.second == fd; });
    return 0;
}

} // namespace platform::linux_backend
