// Where the updater's firmware images come from. The program's start-up chooses the source with the
// world it runs on: the simulated unit's own images, or the folder where a maker's images are installed.
#pragma once
#include "platform/ServiceSlot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class FirmwareImages {
public:
    virtual ~FirmwareImages() = default;
    // The image file `fileName` ("DeckXL.bcd") whole, when it is at most `maxBytes` long. 0, or an errno
    // value: ENOENT when there is none, EFBIG when it is longer, EISDIR or EINVAL when it is no regular
    // file. `image` is empty on failure.
    virtual int Read(const std::string& fileName, size_t maxBytes, std::vector<uint8_t>& image) = 0;
    // Where images are looked for, as a log line names it; empty when that is not known, and then
    // there is no image.
    virtual std::string Where() const = 0;
    // Whether an image marked as the simulated unit's may be loaded: only the simulated world's units
    // take one, as its bytes are no firmware.
    virtual bool TakesSimulatorImages() const = 0;
};

// The images in one folder, read only when they are regular files, so a FIFO or a device in an
// image's place neither blocks nor reads without end. A marked image is never taken from it.
class FolderFirmwareImages final : public FirmwareImages {
public:
    explicit FolderFirmwareImages(std::string folder) : mFolder(std::move(folder)) {}

    int Read(const std::string& fileName, size_t maxBytes, std::vector<uint8_t>& image) override;
    std::string Where() const override { return mFolder; }
    bool TakesSimulatorImages() const override { return false; }

private:
    const std::string mFolder;
};

// The process's source; asking before one is installed stops the program (platform/ServiceSlot.h). Not owned.
FirmwareImages& GetFirmwareImages();
// Installs `images` (nullptr: none); returns the previous one or nullptr.
FirmwareImages* SetFirmwareImages(FirmwareImages* images);

using ScopedFirmwareImages = ScopedService<FirmwareImages, SetFirmwareImages>;

} // namespace platform
