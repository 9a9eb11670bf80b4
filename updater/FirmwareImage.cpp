#include "updater/FirmwareImage.h"

#include "protocol/Identity.h"
#include "updater/BootLoaderRecords.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace firmware {

Verdict Check(const uint8_t* data, size_t size)
{
    if (!data || size < kHeaderSize)
        return Verdict::TooShort;
    if (size > kMaxImageSize)
        return Verdict::TooLong;
    const uint32_t signature = HeaderWord(data, kSignatureOffset);
    if (signature != kSignature && signature != kSignatureSwapped)
        return Verdict::BadSignature;
    if (!HeaderVersionSupported(HeaderWord(data, kHeaderVersionOffset)))
        return Verdict::UnsupportedHeaderVersion;
    return Verdict::Valid;
}

Verdict Admit(const uint8_t* data, size_t size, uint32_t unitModelId, bool takesSimulatorImages)
{
    if (const Verdict verdict = Check(data, size); verdict != Verdict::Valid)
        return verdict;
    if (!IsSimulatorImage(data, size))
        return Verdict::Valid;
    if (!takesSimulatorImages)
        return Verdict::SimulatorImage;
    return ImageModelId(data, size) == unitModelId ? Verdict::Valid : Verdict::OtherModel;
}

const char* RefusalReason(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Valid:
        return "is valid";
    case Verdict::TooShort:
        return "is shorter than an image's header";
    case Verdict::TooLong:
        return "is longer than any image";
    case Verdict::BadSignature:
        return "has no image signature";
    case Verdict::UnsupportedHeaderVersion:
        return "has a header version the boot loader does not take";
    case Verdict::SimulatorImage:
        return "is the simulated unit's image, which is no firmware for a real unit";
    case Verdict::OtherModel:
        return "is for another model";
    }
    return "is refused";
}

bool IsSimulatorImage(const uint8_t* data, size_t size)
{
    const uint8_t* mark = data + kSimulatorMarkOffset;
    if (std::equal(kSimulatorMark.begin(), kSimulatorMark.end(), mark,
                   [](char expected, uint8_t byte) { return static_cast<uint8_t>(expected) == byte; }))
        return true;
    if (size < kHeaderSize + kSimulatorFingerprintSize)
        return false;
    SimulatorPayload payload(HeaderWord(data, kVersionOffset));
    const uint8_t* bytes = data + kHeaderSize;
    return std::all_of(bytes, bytes + kSimulatorFingerprintSize, [&](uint8_t byte) { return byte == payload.Next(); });
}

uint32_t ImageModelId(const uint8_t* data, size_t size)
{
    return IsSimulatorImage(data, size) ? HeaderWord(data, kSimulatorModelOffset) : 0;
}

uint32_t HeaderWord(const uint8_t* data, size_t offset)
{
    return bootloader::ReadLe32(data + offset);
}

bool HeaderVersionSupported(uint32_t headerVersion)
{
    return headerVersion == 0 || headerVersion == 1;
}

int ReadImageFile(platform::FirmwareImages& images, const std::string& fileName, std::vector<uint8_t>& image)
{
    image.clear();
    std::vector<uint8_t> bytes;
    if (const int error = images.Read(fileName, kMaxImageSize, bytes); error != 0)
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
