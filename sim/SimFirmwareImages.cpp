/*
 * Answers a known model's file name with a freshly made image, and other names with ENOENT.
 */
#include "sim/SimFirmwareImages.h"

#include "protocol/FirmwareImageLayout.h"
#include "sim/SimBootLoader.h"

#include <cerrno>

namespace platform::sim {

int SimFirmwareImages::Read(const std::string& fileName, size_t maxBytes, std::vector<uint8_t>& image)
{
    image.clear();
    for (uint32_t model : firmware::kModelIds) {
        if (fileName != firmware::ImageFileName(model))
            continue;
        // Checked before the image is made, so EFBIG leaves the caller's vector empty.
        if (kSimImageSize > maxBytes)
            return EFBIG;
        image = MakeSimFirmwareImage(model, kSimImageVersion, kSimImageSize);
        return 0;
    }
    return ENOENT;
}

} // namespace platform::sim
