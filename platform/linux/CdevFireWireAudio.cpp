#include "platform/linux/CdevFireWireAudio.h"

#include "protocol/Registers.h"

#include <linux/firewire-constants.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace platform::linux_backend {

namespace {

std::string GuidText(uint64_t guid)
{
    char text[24] = {};
    std::snprintf(text, sizeof text, "0x%016" PRIx64, guid);
    return text;
}

} // namespace

uint64_t BusOffset(const FWAddress& address)
{
    return (static_cast<uint64_t>(address.addressHi) << 32) | address.addressLo;
}

CdevFireWireAudio::CdevFireWireAudio(SysCalls& calls, UnitLister units, std::function<void(const std::string&)> log)
    : mCalls(calls), mUnits(std::move(units)), mLog(std::move(log))
{
}

CdevFireWireAudio::~CdevFireWireAudio() = default;

IOReturn CdevFireWireAudio::Open(uint64_t guid, uint32_t nodeId, FWAConnectionRef* connection)
{
    if (!connection || guid == 0)
        return kIOReturnError;
    std::string denied;
    std::vector<std::unique_ptr<CdevNode>> found;
    for (const CdevUnitNode& unit : mUnits ? mUnits() : std::vector<CdevUnitNode>{}) {
        // Node ids are renumbered at every bus reset and per controller; only the GUID names the unit.
        if (unit.guid != guid)
            continue;
        std::unique_ptr<CdevNode> node;
        const IOReturn result = CdevNode::Open(mCalls, unit.devnode, node);
        if (result == kIOReturnNotPermitted)
            denied += (denied.empty() ? "" : ", ") + unit.devnode;
        if (result != kIOReturnSuccess)
            continue;
        // The node may have been handed to another device since it was listed; it is closed unused.
        if (node->Guid() != guid || node->IsLocal())
            continue;
        found.push_back(std::move(node));
    }
    // Two devices that claim one GUID: the one still at the node id the caller knows, if only one is.
    const auto atNode = [nodeId](const std::unique_ptr<CdevNode>& node) { return node->NodeId() == nodeId; };
    if (found.size() > 1 && std::count_if(found.begin(), found.end(), atNode) == 1)
        std::erase_if(found, [&](const std::unique_ptr<CdevNode>& node) { return !atNode(node); });
    if (found.size() == 1) {
        std::lock_guard lock(mMutex);
        const FWAConnectionRef ref = mNextConnection++;
        mConnections[ref] = std::move(found.front());
        *connection = ref;
        return kIOReturnSuccess;
    }
    if (found.size() > 1) {
        if (mLog)
            mLog("CdevFireWireAudio::Open() : several devices claim GUID " + GuidText(guid) + "\n");
        return kIOReturnError;
    }
    // Nodes we may not open matter only when none of the others is the unit; one of them may be.
    if (denied.empty())
        return kIOReturnError;
    if (mLog)
        mLog("CdevFireWireAudio::Open() : no permission to open " + denied + "\n");
    return kIOReturnNotPermitted;
}

IOReturn CdevFireWireAudio::Close(FWAConnectionRef connection)
{
    std::shared_ptr<CdevNode> node;
    {
        std::lock_guard lock(mMutex);
        auto found = mConnections.find(connection);
        if (found == mConnections.end())
            return kIOReturnSuccess;
        node = std::move(found->second);
        mConnections.erase(found);
    }
    // A transfer still running on another thread keeps the file open until it ends.
    return kIOReturnSuccess;
}

size_t CdevFireWireAudio::OpenConnections() const
{
    std::lock_guard lock(mMutex);
    return mConnections.size();
}

std::shared_ptr<CdevNode> CdevFireWireAudio::Find(FWAConnectionRef connection) const
{
    std::lock_guard lock(mMutex);
    auto found = mConnections.find(connection);
    return found == mConnections.end() ? nullptr : found->second;
}

IOReturn CdevFireWireAudio::ReadQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t* value)
{
    const std::shared_ptr<CdevNode> node = Find(connection);
    if (!node || !value)
        return kIOReturnError;
    uint8_t bytes[4] = {};
    const IOReturn result = node->Transaction(TCODE_READ_QUADLET_REQUEST, BusOffset(address), bytes, sizeof bytes, {});
    if (result == kIOReturnSuccess)
        *value = UnitRegisters::LoadBE32(bytes);
    return result;
}

IOReturn CdevFireWireAudio::WriteQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t value)
{
    const std::shared_ptr<CdevNode> node = Find(connection);
    if (!node)
        return kIOReturnError;
    uint8_t bytes[4] = {};
    UnitRegisters::StoreBE32(bytes, value);
    return node->Transaction(TCODE_WRITE_QUADLET_REQUEST, BusOffset(address), bytes, sizeof bytes, {});
}

IOReturn CdevFireWireAudio::WriteBlock(FWAConnectionRef connection, const FWAddress& address, uint32_t length,
                                       const uint8_t* data)
{
    const std::shared_ptr<CdevNode> node = Find(connection);
    if (!node || (length > 0 && !data))
        return kIOReturnError;
    // The unit's blocks are lists of register values; one arriving twice sets the same values again,
    // so a block whose response a bus reset lost may be sent again.
    return node->WriteBlock(BusOffset(address), data, length, {});
}

IOReturn CdevFireWireAudio::ExecuteAVC(FWAConnectionRef connection, const uint8_t* command, uint32_t commandLength,
                                       uint8_t* response, uint32_t* responseLength)
{
    const std::shared_ptr<CdevNode> node = Find(connection);
    if (!node)
        return kIOReturnError;
    return node->ExecuteAVC(command, commandLength, response, responseLength);
}

} // namespace platform::linux_backend
