// Finds the Corvane Deck units on the bus and keeps one record per unit while it is there. Main thread only.
#pragma once
#include "platform/DeviceRegistry.h"

#include <cstdint>
#include <memory>
#include <vector>

class AVCIO;
class kvAVC;
class MixMatrix;

// What GetGUID answers for an index without a unit.
constexpr uint64_t kNoUnitGUID = 0xFFFFFFFFFFFFFFFFull;

// True when the GUID names one of the two models of this maker.
bool IsCorvaneGUID(uint64_t guid);
bool IsXLModelGUID(uint64_t guid);

// The record of one unit.
struct DeviceNode {
    platform::RegistryEntry mEntry = platform::kNoRegistryEntry;   // the unit's FireWire device
    std::unique_ptr<platform::InterestNotification> mNotification;
    AVCIO* mAVCIO = nullptr;              // this record's reference
    std::unique_ptr<kvAVC> mAVC;
    std::unique_ptr<MixMatrix> mMixer;    // bound to mAVC
    uint32_t mNodeID = 0;
    uint64_t mGUID = 0;
    bool mIsModelXL = false;

    DeviceNode();
    ~DeviceNode();
    DeviceNode(DeviceNode&&) noexcept;
    DeviceNode& operator=(DeviceNode&&) noexcept;
};

class DeviceList {
public:
    // Told of every unit that joins or leaves the list (the unit manager).
    class Listener {
    public:
        virtual ~Listener() = default;
        // The unit's record is in the list.
        virtual void OnDeviceAdded(uint64_t guid) = 0;
        // The unit's record has left the list and its command layer is deleted.
        virtual void OnDeviceRemoved(uint64_t guid) = 0;
    };

    // Starts discovery on the process's registry; reports the units already present before it returns.
    explicit DeviceList(Listener* listener);   // not owned; may be null
    // Ends discovery and releases every unit's objects without telling the listener.
    ~DeviceList();
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // A unit's index is its unit number; later units move down when one leaves.
    int GetCount() const;
    uint64_t GetGUID(int index) const;
    MixMatrix* GetMixer(int index) const;
    MixMatrix* GetMixerByGUID(uint64_t guid) const;
    // True also when no unit has the GUID.
    bool IsModelXL(uint64_t guid) const;
    // The unit's command layer once attached (each call retries a failed attach); null otherwise.
    kvAVC* OpenAVC(uint64_t guid);
    void Dump() const;

    // Registry callbacks (main thread).
    void DeviceAdded(platform::MatchingNotification& iterator);
    void DeviceNotification(platform::RegistryEntry service, uint32_t messageType);

private:
    void AddEngine(platform::RegistryEntry engine);
    // Releases a record's objects, in the order the connection's references require.
    static void TakeDown(DeviceNode& node);
    void RemoveAt(size_t index);

    Listener* mListener = nullptr;   // not owned
    platform::DeviceRegistry& mRegistry;
    std::vector<DeviceNode> mNodes;
    std::unique_ptr<platform::MatchingNotification> mArrivals;
};
