/*
 * Tests registry entries against a RegistryMatch and keeps the process's registry in a file-local
 * ServiceSlot.
 */
#include "platform/DeviceRegistry.h"

#include "platform/ServiceSlot.h"

#include <algorithm>

namespace platform {

bool RegistryMatch::Matches(std::string_view entryClass,
                            const std::function<const std::string*(std::string_view key)>& textProperty) const
{
    if (entryClass != className)
        return false;
    // Every property must match, each by any one of its values. With no properties the class alone
    // decides; a property with an empty value list matches no entry.
    for (const Property& property : properties) {
        const std::string* value = textProperty(property.key);
        if (!value || std::find(property.values.begin(), property.values.end(), *value) == property.values.end())
            return false;
    }
    return true;
}

namespace {
ServiceSlot<DeviceRegistry> g_Registry("DeviceRegistry");
}

DeviceRegistry& GetDeviceRegistry()
{
    return g_Registry.Get();
}

DeviceRegistry* SetDeviceRegistry(DeviceRegistry* registry)
{
    return g_Registry.Set(registry);
}

} // namespace platform
