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
    slot.path = Path(mSlots.size());
    mSlots.push_back(slot);
    return slot.path;
}

uint32_t SimFireWireCdev::AddCard()
{
    std::lock_guard lock(mMutex);
    mCards.push_back(Card{});
    Slot local;
    local.local = true;
    local.card = static_cast<uint32_t>(mCards.size() - 1);
    AddSlotLocked(local);
    return local.card;
}

void SimFireWireCdev::Attach(sim::SimBus& bus, uint32_t card)
{
    std::lock_guard lock(mMutex);
    mBuses.emplace_back(&bus, card);
    RefreshLocked();
}

std::string SimFireWireCdev::AddTarget(std::shared_ptr<SimCdevTarget> target, uint32_t card)
{
    std::lock_guard lock(mMutex);
    Slot slot;
    slot.card = card;
    slot.resolve = [target] { return target; };
    return AddSlotLocked(slot);
}

void SimFireWireCdev::RefreshLocked()
{
    // The kernel keeps a device's node while it stays on the bus, and across bus resets.
    for (const auto& entry : mBuses) {
        const auto& bus = entry.first;
        for (const std::shared_ptr<sim::SimUnit>& unit : bus->Units()) {
            const uint64_t guid = unit->Guid();
            if (mSlotOfGuid.count(guid))
                continue;
            Slot slot;
            slot.card = entry.second;
            slot.resolve = [bus, guid]() -> std::shared_ptr<SimCdevTarget> {
                std::shared_ptr<sim::SimUnit> found = bus->UnitWithGuid(guid);
                return found ? MakeUnitTarget(found) : nullptr;
            };
            mSlotOfGuid[guid] = mSlots.size();
            AddSlotLocked(slot);
        }
    }
}

std::vector<SimFireWireCdev::Device> SimFireWireCdev::Devices()
{
    std::lock_guard lock(mMutex);
    RefreshLocked();
    std::vector<Device> devices;
    for (const Slot& slot : mSlots) {
        if (slot.local)
            devices.push_back({slot.path, kLocalGuid + slot.card, slot.card, true});
        else if (const std::shared_ptr<SimCdevTarget> target = TargetLocked(slot))
            devices.push_back({slot.path, target->Guid(), slot.card, false});
    }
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
    return slot.local || slot.removed || !slot.resolve ? nullptr : slot.resolve();
}

bool SimFireWireCdev::GoneLocked(const File& file) const
{
    const Slot& slot = mSlots[file.slot];
    return !slot.local && !TargetLocked(slot);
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
    if (slot.renumbered)
        return slot.renumbered;
    const std::shared_ptr<SimCdevTarget> target = TargetLocked(slot);
    return target ? target->NodeId() : 0;
}

void SimFireWireCdev::ChangeSlot(const std::string& path, const std::function<void(Slot&)>& change)
{
    std::lock_guard lock(mMutex);
    RefreshLocked();
    for (Slot& slot : mSlots)
        if (slot.path == path)
            change(slot);
}

void SimFireWireCdev::SetPermissionDenied(const std::string& path, bool denied)
{
    ChangeSlot(path, [denied](Slot& slot) { slot.denied = denied; });
}

void SimFireWireCdev::FailInfo(const std::string& path, int error)
{
    ChangeSlot(path, [error](Slot& slot) { slot.infoError = error; });
}

void SimFireWireCdev::Remove(const std::string& path)
{
    ChangeSlot(path, [](Slot& slot) { slot.removed = true; });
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
    reset.generation = mCards[slot.card].generation;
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
    RefreshLocked();
    // Node ids are given anew by every reset, with no uevent; the device nodes stay.
    for (Slot& slot : mSlots) {
        const auto id = renumber.find(slot.path);
        if (slot.card == card && id != renumber.end())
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
    RefreshLocked();
    std::vector<std::string> nodes;
    for (const Slot& slot : mSlots)
        if (slot.local || TargetLocked(slot))
            nodes.push_back(slot.path);
    return nodes;
}

int SimFireWireCdev::Open(const char* path, int /*flags*/)
{
    std::lock_guard lock(mMutex);
    RefreshLocked();
    for (size_t i = 0; i < mSlots.size(); ++i) {
        const Slot& slot = mSlots[i];
        if (!path || slot.path != path)
            continue;
        if (slot.denied)
            return Fail(EACCES);
        if (!slot.local && !TargetLocked(slot))
            return Fail(ENOENT);
        const int fd = mNextFd++;
        mFiles[fd].slot = i;
        mOpened.push_back(slot.path);
        return fd;
    }
    return Fail(ENOENT);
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
