#include "updater/FirmwareImage.h"
#include "updater/MacDownloader.h"

#include "UpdaterFixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> Header(uint32_t signature, uint32_t version, size_t size = firmware::kHeaderSize)
{
    std::vector<uint8_t> image(size, 0x5A);
    bootloader::WriteLe32(&image[0x00], signature);
    bootloader::WriteLe32(&image[0x1C], version);
    return image;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST(FirmwareImage, VerdictsBySizeAndSignature)
{
    struct Case {
        const char* name;
        size_t size;
        const char* firstBytes;
        firmware::Verdict verdict;
    } cases[] = {
        {"bCoD", 0x60, "bCoD", firmware::Verdict::Valid},
        {"BcOd", 0x60, "BcOd", firmware::Verdict::Valid},
        {"other signature", 0x60, "bCod", firmware::Verdict::BadSignature},
        {"one byte short of the header", 0x5F, "bCoD", firmware::Verdict::TooShort},
        {"empty", 0, "", firmware::Verdict::TooShort},
        {"at the cap", 16u * 1024u * 1024u, "bCoD", firmware::Verdict::Valid},
        {"above the cap", 16u * 1024u * 1024u + 1, "bCoD", firmware::Verdict::TooLong},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image(c.size + 4, 0);
        std::copy(c.firstBytes, c.firstBytes + std::strlen(c.firstBytes), image.begin());
        EXPECT_EQ(firmware::Check(image.data(), c.size), c.verdict) << c.name;
    }
}

TEST(FirmwareImage, ResourceNamesByModelId)
{
    EXPECT_STREQ(firmware::ResourceName(0x13), "DeckXL");
    EXPECT_STREQ(firmware::ResourceName(0x14), "DeckSL");
    EXPECT_EQ(firmware::ResourceName(0x15), nullptr);
    EXPECT_EQ(firmware::ResourceName(3), nullptr);
}

TEST(FirmwareImage, VersionsCompareAsWholeUnsignedWords)
{
    struct Case {
        uint32_t unit;
        uint32_t image;
        firmware::VersionStep step;
    } cases[] = {
        {0x02000000, 0x01FF0000, firmware::VersionStep::Downgrade},  // 2.0.0 against 1.255.0
        {0x01040118, 0x01040118, firmware::VersionStep::Same},
        {0x01040118, 0x01040119, firmware::VersionStep::Upgrade},
        {0x7FFFFFFF, 0x80000000, firmware::VersionStep::Upgrade},    // signed words would say downgrade
        {0xFF000000, 0x01000000, firmware::VersionStep::Downgrade},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firmware::CompareVersions(c.unit, c.image), c.step) << std::hex << c.unit << " " << c.image;
}

TEST(FirmwareImage, OpenBcdFileHandsOutTheVersionEvenForABadSignature)
{
    MacDownloader downloader;
    unsigned long version = 0;
    std::vector<uint8_t> bad = Header(0x12345678, 0x01020304);
    EXPECT_EQ(downloader.OpenBcdFile(bad.data(), static_cast<long>(bad.size()), &version), kSWDownloadBadImage);
    EXPECT_EQ(version, 0x01020304u);
    EXPECT_EQ(downloader.GetDownloadSize(), 0u);

    std::vector<uint8_t> good = Header(firmware::kSignatureSwapped, 0x01050000, 0x1234);
    EXPECT_EQ(downloader.OpenBcdFile(good.data(), static_cast<long>(good.size()), &version), kSWDownloadSuccess);
    EXPECT_EQ(version, 0x01050000u);
    EXPECT_EQ(downloader.GetDownloadSize(), 0x1234u);
}

TEST(FirmwareImage, OpenBcdFileRefusesSizesBeforeReadingAnyHeaderWord)
{
    MacDownloader downloader;
    // The version word lies at 0x1C: a 0x20-byte buffer holds it, but it is still no image.
    std::vector<uint8_t> shortImage = Header(firmware::kSignature, 0x01020304, 0x5F);
    struct Case {
        const char* name;
        const void* data;
        long length;
    } cases[] = {
        {"shorter than the header", shortImage.data(), 0x5F},
        {"negative length", shortImage.data(), -1},
        {"no data", nullptr, 0},
        {"above the cap", shortImage.data(), static_cast<long>(firmware::kMaxImageSize + 1)},
    };
    for (const Case& c : cases) {
        unsigned long version = 0xDEAD;
        EXPECT_EQ(downloader.OpenBcdFile(c.data, c.length, &version), kSWDownloadBadImage) << c.name;
        EXPECT_EQ(version, 0u) << c.name;
    }
    EXPECT_EQ(downloader.GetDownloadSize(), 0u);
}

TEST(FirmwareImage, ReadImageFileReadsWholeOrRefuses)
{
    ScratchDir dir;
    const std::vector<uint8_t> good = Header(firmware::kSignature, 1, 5000);
    WriteFile(dir.File("good.bcd"), good);
    WriteFile(dir.File("short.bcd"), Header(firmware::kSignature, 1, 95));
    WriteFile(dir.File("long.bcd"), {});
    ASSERT_EQ(truncate(dir.File("long.bcd").c_str(), static_cast<off_t>(firmware::kMaxImageSize + 1)), 0);
    ASSERT_EQ(::mkfifo(dir.File("fifo.bcd").c_str(), 0600), 0);

    std::vector<uint8_t> image;
    EXPECT_EQ(firmware::ReadImageFile(dir.File("good.bcd"), image), 0);
    EXPECT_EQ(image, good);

    struct Case {
        const char* name;
        std::string path;
        int error;
    } cases[] = {
        {"short", dir.File("short.bcd"), ENOEXEC},
        {"long", dir.File("long.bcd"), EFBIG},
        {"missing", dir.File("missing.bcd"), ENOENT},
        {"folder", dir.Path(), EISDIR},
        // No writer: a blocking open would wait for ever.
        {"FIFO", dir.File("fifo.bcd"), EINVAL},
        {"endless device", "/dev/zero", EINVAL},
    };
    for (const Case& c : cases) {
        image.assign(3, 1);
        EXPECT_EQ(firmware::ReadImageFile(c.path, image), c.error) << c.name;
        EXPECT_TRUE(image.empty()) << c.name;
    }
}

TEST(FirmwareImage, SimulatedImagesPassTheUpdatersChecks)
{
    const std::vector<uint8_t> image = platform::sim::MakeSimFirmwareImage(0x14, 0x01060002, 4096);
    ASSERT_EQ(image.size(), 4096u);
    EXPECT_EQ(firmware::Check(image.data(), image.size()), firmware::Verdict::Valid);
    EXPECT_EQ(firmware::HeaderWord(image.data(), firmware::kVersionOffset), 0x01060002u);
    EXPECT_TRUE(firmware::HeaderVersionSupported(firmware::HeaderWord(image.data(), firmware::kHeaderVersionOffset)));
    EXPECT_EQ(image, platform::sim::MakeSimFirmwareImage(0x14, 0x01060002, 4096)) << "payload is deterministic";
}
