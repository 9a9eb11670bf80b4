#include "updater/FirmwareImage.h"

#include "platform/RegularFile.h"
#include "protocol/Identity.h"
#include "updater/BootLoaderRecords.h"

#include <cerrno>
#include <utility>

namespace firmware {

const char* ResourceName(uint32_t modelId)
{
    switch (modelId) {
    case UnitIdentity::kModelIdXL:
        return "DeckXL";
    case UnitIdentity::kModelIdSL:
        return "DeckSL";
    default:
        return nullptr;
    }
}

Verdict Check(const uint8_t* data, size_t size)
{
    if (!data || size < kHeaderSize)
        return Verdict::TooShort;
    if (size > kMaxImageSize)
        return Verdict::TooLong;
    const uint32_t signature = HeaderWord(data, kSignatureOffset);
    if (signature != kSignature && signature != kSignatureSwapped)
        return Verdict::BadSignature;
    return Verdict::Valid;
}

uint32_t HeaderWord(const uint8_t* data, size_t offset)
{
    return bootloader::ReadLe32(data + offset);
}

bool HeaderVersionSupported(uint32_t headerVersion)
{
    return headerVersion == 0 || headerVersion == 1;
}

int ReadImageFile(const std::string& path, std::vector<uint8_t>& image)
{
    image.clear();
    std::vector<uint8_t> bytes;
    if (const int error = platform::ReadWholeRegularFile(path, kMaxImageSize, &bytes); error != 0)
        return error;
    if (bytes.size() < kHeaderSize)
        return ENOEXEC;
    image = std::move(bytes);
    return 0;
}

VersionStep CompareVersions(uint32_t unitVersion, uint32_t imageVersion)
{
    if (unitVersion > imageVersion)
        return VersionStep::Downgrade;
    if (unitVersion == imageVersion)
        return VersionStep::Same;
    return VersionStep::Upgrade;
}

} // namespace firmware
