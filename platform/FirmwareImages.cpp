/*
 * Reads firmware images from a folder and keeps the process-wide image source in one slot.
 */
#include "platform/FirmwareImages.h"

#include "platform/RegularFile.h"

#include <cerrno>

namespace platform {

namespace {

ServiceSlot<FirmwareImages> g_FirmwareImages("FirmwareImages");

} // namespace

int FolderFirmwareImages::Read(const std::string& fileName, size_t maxBytes, std::vector<uint8_t>& image)
{
    image.clear();
    // Without this check an empty folder would give "/" + fileName, a path in the root folder.
    if (mFolder.empty())
        return ENOENT;
    std::vector<uint8_t> bytes;
    if (const int error = ReadWholeRegularFile(mFolder + "/" + fileName, maxBytes, &bytes); error != 0)
        return error;
    // Handed over only after a full read, so a failed one leaves the cleared vector.
    image = std::move(bytes);
    return 0;
}

FirmwareImages& GetFirmwareImages()
{
    return g_FirmwareImages.Get();
}

FirmwareImages* SetFirmwareImages(FirmwareImages* images)
{
    return g_FirmwareImages.Set(images);
}

} // namespace platform
