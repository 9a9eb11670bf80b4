// The device registry as unit discovery sees it: matched audio engines, their ancestors and properties,
// and messages about a device. Installed process-wide by the program's start-up.
#pragma once
#include "platform/ServiceSlot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An entry of the registry. Each publication gets a handle of its own that is never reused, so the
// same entry reported twice compares equal and a device that came back compares different.
using RegistryEntry = uint32_t;
constexpr RegistryEntry kNoRegistryEntry = 0;

// Messages sent to the interest notifications of an entry.
constexpr uint32_t kMessageServiceIsTerminated = 0xE0000010;
constexpr uint32_t kMessageServiceWasClosed = 0xE0000110;

// The class of a FireWire audio driver's isochronous engine, the entry that discovery matches.
constexpr std::string_view kFireWireAudioEngineClass = "FireWireAudioIsocEngine";

// Property names that discovery matches on or reads.
constexpr std::string_view kManufacturerNameKey = "IOAudioDeviceManufacturerName";
constexpr std::string_view kProductNameKey = "FireWire Product Name";
constexpr std::string_view kGUIDKey = "GUID";
constexpr std::string_view kNodeIDKey = "FireWire Node ID";

// An entry matches when it is of `className` and, for every property, its text value is one of the values.
struct RegistryMatch {
    struct Property {
        std::string key;
        std::vector<std::string> values;
    };
    std::string className;
    std::vector<Property> properties;

    // `textProperty` gives the entry's text property of a name, or null when it has none.
    bool Matches(std::string_view entryClass,
                 const std::function<const std::string*(std::string_view key)>& textProperty) const;
};

// An arrival notification together with its iterator of matched entries. Destroying it ends the
// notification. Reading the iterator to its end (Next gives kNoRegistryEntry) arms the callback for
// the next arrivals; until then later matches only queue up.
class MatchingNotification {
public:
    virtual ~MatchingNotification() = default;
    virtual RegistryEntry Next() = 0;
};

// Destroying it ends the notification; no callback of it runs afterwards.
class InterestNotification {
public:
    virtual ~InterestNotification() = default;
};

class DeviceRegistry {
public:
    using MatchingCallback = std::function<void(MatchingNotification& iterator)>;
    using InterestCallback = std::function<void(RegistryEntry service, uint32_t messageType)>;

    virtual ~DeviceRegistry() = default;

    // Every callback runs later on the main thread (platform/MainThread.h), never inside these calls.
    // The iterator already holds the entries that match now; the callback is not called for them.
    virtual std::unique_ptr<MatchingNotification> AddMatchingNotification(const RegistryMatch& match,
                                                                          MatchingCallback callback) = 0;
    // Null when the entry is not (or no longer) in the registry.
    virtual std::unique_ptr<InterestNotification> AddInterestNotification(RegistryEntry entry,
                                                                          InterestCallback callback) = 0;

    // kNoRegistryEntry when the entry has no parent or is unknown.
    virtual RegistryEntry GetParent(RegistryEntry entry) = 0;
    // False when the entry or a number property of that name is missing.
    virtual bool GetNumberProperty(RegistryEntry entry, std::string_view key, int64_t* value) = 0;

    // A status text when a unit is present that the user may not reach (no rights to its device),
    // else empty. Thread-safe.
    virtual std::string AccessProblem() const { return {}; }
};

// The process's registry; asking before one is installed stops the program (platform/ServiceSlot.h). Not owned.
DeviceRegistry& GetDeviceRegistry();
// Installs `registry` (nullptr: none); returns the previously installed one or nullptr.
DeviceRegistry* SetDeviceRegistry(DeviceRegistry* registry);

// Installs a registry for the lifetime of a scope.
using ScopedDeviceRegistry = ScopedService<DeviceRegistry, SetDeviceRegistry>;

} // namespace platform
