// The simulated unit's firmware images, made in memory when asked for: no file of them exists for
// another world to find.
#pragma once
#include "platform/FirmwareImages.h"
#include "protocol/FirmwareImageLayout.h"

#include <cstddef>
#include <cstdint>

namespace platform::sim {

// Above the version a simulated unit starts at, so the updater loads them without asking.
constexpr uint32_t kSimImageVersion = firmware::kSimulatorImageVersion;
constexpr size_t kSimImageSize = 0x30000;

class SimFirmwareImages final : public FirmwareImages {
public:
    // One image per model that has one, under that model's file name, with the simulator's mark.
    int Read(const std::string& fileName, size_t maxBytes, std::vector<uint8_t>& image) override;
    std::string Where() const override { return kWhere; }
    bool TakesSimulatorImages() const override { return true; }

    static constexpr const char* kWhere = "the simulated world";
};

} // namespace platform::sim
