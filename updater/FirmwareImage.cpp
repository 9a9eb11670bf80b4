#include "updater/FirmwareImage.h"

#include "updater/BootLoaderRecords.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace firmware {

const char* ResourceName(uint32_t modelId)
{
    switch (modelId) {
    case kModelIdXL:
        return "DeckXL";
    case kModelIdSL:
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
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return errno ? errno : ENOENT;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return errno ? errno : EIO;
    const long size = std::ftell(file.get());
    if (size < 0)
        return errno ? errno : EIO;
    if (static_cast<unsigned long>(size) > kMaxImageSize)
        return EFBIG;
    if (static_cast<size_t>(size) < kHeaderSize)
        return EINVAL;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0)
        return errno ? errno : EIO;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A file that shrank while being read is not the image that was measured.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return EIO;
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
