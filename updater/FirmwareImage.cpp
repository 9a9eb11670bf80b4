/*
 * Decides whether a firmware image may be loaded, reads image files whole and compares versions.
 * Check tests size, signature and header version; Admit builds on it and adds the test for
 * simulator images and their model. A simulator image is known by its mark or, failing that, by
 * comparing its payload with the generator's output.
 */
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
    // Check has to pass first, since the header reads below rely on its size test.
    if (const Verdict verdict = Check(data, size); verdict != Verdict::Valid)
        return verdict;
    // An image not recognised as the simulator's passes here without any model comparison.
    if (!IsSimulatorImage(data, size))
        return Verdict::Valid;
    if (!takesSimulatorImages)
        return Verdict::SimulatorImage;
    return HeaderWord(data, kSimulatorModelOffset) == unitModelId ? Verdict::Valid : Verdict::OtherModel;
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

namespace {

// Whether more than half of the payload is what the generator makes from `version`.
bool MostlyGeneratedFrom(uint32_t version, const uint8_t* payload, size_t size)
{
    // The generator runs in step with the payload, one value for each byte, so no byte may be
    // skipped. Exactly half is not enough: with 10 bytes, the sixth match returns true, while five
    // misses at the start return false at i = 4, since 0 + 5 is not above 5.
    SimulatorPayload generator(version);
    size_t matches = 0;
    for (size_t i = 0; i < size; ++i) {
        matches += payload[i] == generator.Next();
        // Decided either way as soon as the rest cannot change the answer.
        if (matches > size / 2)
            return true;
        if (matches + (size - 1 - i) <= size / 2)
            return false;
    }
    return false;
}

} // namespace

bool IsSimulatorImage(const uint8_t* data, size_t size)
{
    const uint8_t* mark = data + kSimulatorMarkOffset;
    if (std::equal(kSimulatorMark.begin(), kSimulatorMark.end(), mark,
                   [](char expected, uint8_t byte) { return static_cast<uint8_t>(expected) == byte; }))
        return true;
    // Without the mark, an image that is only a header has no payload to judge.
    if (size <= kHeaderSize)
        return false;
    const uint8_t* payload = data + kHeaderSize;
    const size_t payloadSize = size - kHeaderSize;
    const uint32_t version = HeaderWord(data, kVersionOffset);
    // The second pass is skipped when the version word already is kSimulatorImageVersion, as it
    // would repeat the first.
    return MostlyGeneratedFrom(version, payload, payloadSize) ||
           (version != kSimulatorImageVersion && MostlyGeneratedFrom(kSimulatorImageVersion, payload, payloadSize));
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
    // Cleared before the read, and filled only after both checks, so a failure cannot leave an
    // earlier image behind.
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
    // A unit at 0x0200 and an image at 0x01FF make a downgrade, although the low byte rises.
    if (unitVersion > imageVersion)
        return VersionStep::Downgrade;
    if (unitVersion == imageVersion)
        return VersionStep::Same;
    return VersionStep::Upgrade;
}

} // namespace firmware
