#include "platform/DeviceRegistry.h"

#include "sim/SimWorld.h"

#include <algorithm>
#include <atomic>

namespace platform {

bool RegistryMatch::Matches(std::string_view entryClass,
                            const std::function<const std::string*(std::string_view key)>& textProperty) const
{
    if (entryClass != className)
        return false;
    for (const Property& property : properties) {
        const std::string* value = textProperty(property.key);
        if (!value || std::find(property.values.begin(), property.values.end(), *value) == property.values.end())
            return false;
    }
    return true;
}

namespace {
std::atomic<DeviceRegistry*> g_Registry{nullptr};
}

DeviceRegistry& GetDeviceRegistry()
{
    if (DeviceRegistry* installed = g_Registry.load())
        return *installed;
    return sim::SimWorld::Default().Registry();
}

DeviceRegistry* SetDeviceRegistry(DeviceRegistry* registry)
{
    return g_Registry.exchange(registry);
}

} // namespace platform
