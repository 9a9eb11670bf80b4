// A device registry kept in memory: entries with a parent and properties, published and terminated by its
// owner (the simulated world, or discovery over udev); notifications are posted to the main thread. Thread-safe.
#pragma once
#include "platform/DeviceRegistry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class RegistryStore final : public DeviceRegistry {
public:
    struct EntrySpec {
        std::string className;
        RegistryEntry parent = kNoRegistryEntry;
        std::vector<std::pair<std::string, std::string>> text;
        std::vector<std::pair<std::string, int64_t>> numbers;
    };

    RegistryStore();
    ~RegistryStore() override;
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // Adds an entry under a new handle; matching notifications learn of it.
    RegistryEntry Publish(const EntrySpec& spec);
    // Publishes a unit under `parent` as the registry shows one: its FireWire device (with the GUID
    // and node id), the entries between, and its audio engine. Returns them, the device first.
    std::vector<RegistryEntry> PublishUnit(RegistryEntry parent, uint64_t guid, uint32_t nodeId, bool xl);
    // Terminates the entry and its descendants, deepest first; each one's interest notifications get
    // kMessageServiceIsTerminated. A terminated entry keeps its parent and properties but matches
    // nothing; interest registered on it later gets the terminated message at once.
    void Terminate(RegistryEntry entry);
    // Posts `messageType` to the entry's interest notifications.
    void SendMessage(RegistryEntry entry, uint32_t messageType);

    bool IsLive(RegistryEntry entry) const;
    size_t InterestCount(RegistryEntry entry) const;
    size_t MatchingCount() const;

    std::unique_ptr<MatchingNotification> AddMatchingNotification(const RegistryMatch& match,
                                                                  MatchingCallback callback) override;
    std::unique_ptr<InterestNotification> AddInterestNotification(RegistryEntry entry,
                                                                  InterestCallback callback) override;
    RegistryEntry GetParent(RegistryEntry entry) override;
    bool GetNumberProperty(RegistryEntry entry, std::string_view key, int64_t* value) override;

    struct Core;

private:
    std::shared_ptr<Core> mCore;
};

} // namespace platform
