/*
 * Checks the rules that decide whether a firmware image may go into a unit, from the raw header up
 * to the sources that supply image files. Images are built in memory with known words at fixed
 * offsets, then passed to Check, to Admit, which also weighs the unit's model and the world, to
 * OpenBcdFile, or to ReadImageFile through a folder or the simulated source. Most checks run as
 * tables of cases whose name is printed on failure. The expected verdicts also fix the order of
 * the checks: size, signature, header version, then world and model.
 */
#include "updater/FirmwareImage.h"
#include "updater/MacDownloader.h"

#include "UpdaterFixture.h"
#include "sim/SimFirmwareImages.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds an image whose signature, version and header version are set and whose other bytes stay
// 0x5A. A word a test forgets to set therefore reads 0x5A5A5A5A, not a harmless 0. The size must
// be at least 0x20, because the version word fills 0x1C to 0x1F and is written without a check.
std::vector<uint8_t> Header(uint32_t signature, uint32_t version, size_t size = firmware::kHeaderSize)
{
    std::vector<uint8_t> image(size, 0x5A);
    bootloader::WriteLe32(&image[0x00], signature);
    bootloader::WriteLe32(&image[0x1C], version);
    // The word at 0x28 ends at 0x2C, so a shorter buffer has no room for it.
    if (size >= 0x2C)
        bootloader::WriteLe32(&image[0x28], 1);   // header version
    return image;
}

// The stream closes when the function returns, so the file is complete before the caller reads it.
// Write errors are not reported here.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// Where two things are wrong, the verdict names the one checked first: "xxxx" with header version
// 2 gives BadSignature. Header version 0x100 has a zero low byte, so a check that read only one
// byte of the word would take it for 0.
TEST(FirmwareImage, VerdictsBySizeSignatureAndHeaderVersion)
{
    struct Case {
        const char* name;
        size_t size;
        // Given as text, not as a number, so the expected byte order in the file does not depend
        // on WriteLe32.
        const char* firstBytes;
        uint32_t headerVersion;   // the little-endian word at 0x28
        firmware::Verdict verdict;
    } cases[] = {
        {"bCoD", 0x60, "bCoD", 0, firmware::Verdict::Valid},
        {"BcOd", 0x60, "BcOd", 1, firmware::Verdict::Valid},
        {"other signature", 0x60, "bCod", 1, firmware::Verdict::BadSignature},
        {"header version 2", 0x60, "bCoD", 2, firmware::Verdict::UnsupportedHeaderVersion},
        {"header version 0x100", 0x60, "BcOd", 0x100, firmware::Verdict::UnsupportedHeaderVersion},
        {"bad signature and header version", 0x60, "xxxx", 2, firmware::Verdict::BadSignature},
        {"one byte short of the header", 0x5F, "bCoD", 0, firmware::Verdict::TooShort},
        {"empty", 0, "", 0, firmware::Verdict::TooShort},
        {"at the cap", 16u * 1024u * 1024u, "bCoD", 1, firmware::Verdict::Valid},
        {"above the cap", 16u * 1024u * 1024u + 1, "bCoD", 1, firmware::Verdict::TooLong},
    };
    for (const Case& c : cases) {
        // The buffer is 0x60 bytes longer than the size handed to Check. Even the empty case can
        // then hold a word at 0x28, and its TooShort can come only from the size argument.
        std::vector<uint8_t> image(c.size + 0x60, 0);
        std::copy(c.firstBytes, c.firstBytes + std::strlen(c.firstBytes), image.begin());
        bootloader::WriteLe32(&image[0x28], c.headerVersion);
        EXPECT_EQ(firmware::Check(image.data(), c.size), c.verdict) << c.name;
    }
}

// Which unit may take which image: the world decides on the simulated unit's images, and an image that
// says its model goes only into a unit of that model.
TEST(FirmwareImage, AdmissionByWorldAndModel)
{
    // The simulated unit's mark, written out here: 16 bytes at 0x40, and the model id at 0x08.
    auto marked = [](uint32_t modelId) {
        std::vector<uint8_t> image = Header(firmware::kSignature, 0x01050000, 0x100);
        const char mark[] = "CorvaneSimulated";
        // The array is 17 bytes long with its terminator; only the 16 letters are copied, filling
        // 0x40 to 0x4F.
        std::copy(mark, mark + 16, image.begin() + 0x40);
        bootloader::WriteLe32(&image[0x08], modelId);
        return image;
    };
    // The model word at 0x08 is still filler, 0x5A5A5A5A, which is no unit's id here. Both worlds
    // must still answer Valid, so that word may count only for an image known to be the
    // simulator's.
    const std::vector<uint8_t> maker = Header(firmware::kSignature, 0x01050000, 0x100);
    std::vector<uint8_t> almostMarked = marked(0x13);
    // Changes the last letter of the mark from d to e. The rest of this image is filler, not the
    // simulator's payload, so nothing else gives it away.
    almostMarked[0x4F] = 'e';
    // As the build made them before the mark: the simulator's payload after the header.
    const std::vector<uint8_t> unmarked = UnmarkedSimulatorImage(0x13, 0x01050000, 0x1000);
    // Edited simulator images are still the simulator's: a byte of the payload, the version word, the mark.
    std::vector<uint8_t> payloadByteEdited = unmarked;
    payloadByteEdited[0x60 + 31] ^= 1;
    std::vector<uint8_t> versionEdited = unmarked;
    bootloader::WriteLe32(&versionEdited[0x1C], 0x01000000);
    std::vector<uint8_t> markAndPayloadEdited = platform::sim::MakeSimFirmwareImage(0x13, 0x01060002, 0x1000);
    // Damages the mark's first byte and the payload's first byte together, so recognition may rest
    // neither on a whole mark nor on an exact payload.
    markAndPayloadEdited[0x40] = 'c';
    markAndPayloadEdited[0x60] ^= 0x80;
    std::vector<uint8_t> markAndVersionEdited = platform::sim::MakeSimFirmwareImage(0x13, 0x01050000, 0x1000);
    markAndVersionEdited[0x4F] = 0;
    bootloader::WriteLe32(&markAndVersionEdited[0x1C], 0x02000000);
    std::vector<uint8_t> manyBytesEdited = unmarked;
    // Changes every third payload byte: 1334 of the 4000 after the header. XOR with a value other
    // than zero changes each byte it touches, so exactly two thirds, rounded down, stay intact.
    for (size_t i = 0x60; i < manyBytesEdited.size(); i += 3)
        manyBytesEdited[i] ^= 0x55;
    std::vector<uint8_t> markedOldHeader = marked(0x13);
    // Linux's world would refuse this marked image anyway, so the expected
    // UnsupportedHeaderVersion shows that the header is judged before the mark.
    bootloader::WriteLe32(&markedOldHeader[0x28], 7);
    struct Case {
        const char* name;
        // A reference, so the named images must not change before the loop runs. The temporaries
        // from marked() and MakerImage() live as long as the array, since brace initialisation
        // binds them directly to this member.
        const std::vector<uint8_t>& image;
        uint32_t unitModel;
        bool takesSimulatorImages;
        firmware::Verdict verdict;
    } cases[] = {
        {"a maker's image, Linux's world", maker, 0x13, false, firmware::Verdict::Valid},
        {"a maker's image, simulated world", maker, 0x14, true, firmware::Verdict::Valid},
        {"XL simulator image, Linux's world", marked(0x13), 0x13, false, firmware::Verdict::SimulatorImage},
        {"XL simulator image for an SL, Linux's world", marked(0x13), 0x14, false, firmware::Verdict::SimulatorImage},
        {"XL simulator image, simulated XL", marked(0x13), 0x13, true, firmware::Verdict::Valid},
        {"SL simulator image, simulated XL", marked(0x14), 0x13, true, firmware::Verdict::OtherModel},
        {"XL simulator image, simulated SL", marked(0x13), 0x14, true, firmware::Verdict::OtherModel},
        {"a mark one byte off is no mark", almostMarked, 0x13, false, firmware::Verdict::Valid},
        {"an unmarked simulator image, Linux's world", unmarked, 0x13, false, firmware::Verdict::SimulatorImage},
        {"an unmarked simulator image, simulated SL", unmarked, 0x14, true, firmware::Verdict::OtherModel},
        {"a payload byte edited", payloadByteEdited, 0x13, false, firmware::Verdict::SimulatorImage},
        {"the version word edited", versionEdited, 0x13, false, firmware::Verdict::SimulatorImage},
        {"the mark and a payload byte edited", markAndPayloadEdited, 0x13, false, firmware::Verdict::SimulatorImage},
        {"the mark and the version word edited", markAndVersionEdited, 0x13, false,
         firmware::Verdict::SimulatorImage},
        {"a third of the payload edited", manyBytesEdited, 0x13, false, firmware::Verdict::SimulatorImage},
        {"the version word edited, simulated XL", versionEdited, 0x13, true, firmware::Verdict::Valid},
        {"a maker's image made like the simulator's", MakerImage(0x13, 0x01050000, 0x1000), 0x13, false,
         firmware::Verdict::Valid},
        {"the header comes first", markedOldHeader, 0x13, false, firmware::Verdict::UnsupportedHeaderVersion},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firmware::Admit(c.image.data(), c.image.size(), c.unitModel, c.takesSimulatorImages), c.verdict)
            << c.name;
    // The buffer holds 0x100 bytes but only 0x5F are declared, so Admit has to apply the size rule
    // to the length it is given.
    EXPECT_EQ(firmware::Admit(maker.data(), 0x5F, 0x13, true), firmware::Verdict::TooShort);
}

// An unknown id gives a null pointer, which a caller must test before building a file name from
// it. The id has to match as a whole: 3 equals the low four bits of 0x13 and still has no name.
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
        // The unit's version is the first argument and the image's the second; swapping them would
        // turn each upgrade into a downgrade.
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
    // A refused image leaves no download size behind, although its version was handed out.
    EXPECT_EQ(downloader.GetDownloadSize(), 0u);

    std::vector<uint8_t> good = Header(firmware::kSignatureSwapped, 0x01050000, 0x1234);
    EXPECT_EQ(downloader.OpenBcdFile(good.data(), static_cast<long>(good.size()), &version), kSWDownloadSuccess);
    EXPECT_EQ(version, 0x01050000u);
    // The size counts the whole image, header included: 0x1234 bytes in, 0x1234 reported.
    EXPECT_EQ(downloader.GetDownloadSize(), 0x1234u);
}

// The boot loader would refuse it only once the unit is halted in its boot loader.
TEST(FirmwareImage, OpenBcdFileRefusesAHeaderVersionTheBootLoaderDoesNotTake)
{
    MacDownloader downloader;
    unsigned long version = 0;
    // 2 is the first value above the accepted 0 and 1. 0xFFFFFFFF would be -1 as a signed word and
    // would slip under a signed "at most 1" comparison.
    for (uint32_t headerVersion : {2u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> image = Header(firmware::kSignature, 0x01050000, 0x200);
        bootloader::WriteLe32(&image[0x28], headerVersion);
        EXPECT_EQ(downloader.OpenBcdFile(image.data(), static_cast<long>(image.size()), &version), kSWDownloadBadImage)
            << headerVersion;
        EXPECT_EQ(version, 0x01050000u);
        EXPECT_EQ(downloader.GetDownloadSize(), 0u);
    }
}

TEST(FirmwareImage, OpenBcdFileRefusesSizesBeforeReadingAnyHeaderWord)
{
    MacDownloader downloader;
    // The version word lies at 0x1C: a 0x20-byte buffer holds it, but it is still no image.
    std::vector<uint8_t> shortImage = Header(firmware::kSignature, 0x01020304, 0x5F);
    struct Case {
        const char* name;
        const void* data;
        // Signed, so -1 has to be refused as it stands; converted to an unsigned size it would be
        // huge. In the case above the cap the buffer really holds only 0x5F bytes, so the number
        // alone must lead to the refusal.
        long length;
    } cases[] = {
        {"shorter than the header", shortImage.data(), 0x5F},
        {"negative length", shortImage.data(), -1},
        {"no data", nullptr, 0},
        {"above the cap", shortImage.data(), static_cast<long>(firmware::kMaxImageSize + 1)},
    };
    for (const Case& c : cases) {
        // Neither 0 nor the 0x01020304 in the buffer, so the 0 expected below shows that the call
        // wrote the version itself and did not take it from the header.
        unsigned long version = 0xDEAD;
        EXPECT_EQ(downloader.OpenBcdFile(c.data, c.length, &version), kSWDownloadBadImage) << c.name;
        EXPECT_EQ(version, 0u) << c.name;
    }
    EXPECT_EQ(downloader.GetDownloadSize(), 0u);
}

// A refusal is an errno value and an empty vector, success is 0 and the file's exact bytes.
// Nothing is cut to fit: a file over the cap fails with EFBIG.
TEST(FirmwareImage, ReadImageFileReadsWholeOrRefuses)
{
    ScratchDir dir;
    const std::vector<uint8_t> good = Header(firmware::kSignature, 1, 5000);
    WriteFile(dir.File("good.bcd"), good);
    // 95 bytes is 0x5F, one short of the 0x60-byte header.
    WriteFile(dir.File("short.bcd"), Header(firmware::kSignature, 1, 95));
    WriteFile(dir.File("long.bcd"), {});
    // Growing the empty file with truncate sets its length one byte above the cap without writing
    // 16 MiB of data.
    ASSERT_EQ(truncate(dir.File("long.bcd").c_str(), static_cast<off_t>(firmware::kMaxImageSize + 1)), 0);
    ASSERT_EQ(::mkfifo(dir.File("fifo.bcd").c_str(), 0600), 0);

    ASSERT_EQ(::mkdir(dir.File("folder.bcd").c_str(), 0700), 0);
    // Reading through this link would never reach an end of file, so the refusal cannot wait until
    // the data has been read.
    std::filesystem::create_symlink("/dev/zero", dir.File("zero.bcd"));
    platform::FolderFirmwareImages folder(dir.Path());
    std::vector<uint8_t> image;
    EXPECT_EQ(firmware::ReadImageFile(folder, "good.bcd", image), 0);
    EXPECT_EQ(image, good);

    platform::FolderFirmwareImages nowhere("");
    struct Case {
        const char* name;
        platform::FolderFirmwareImages& images;
        std::string file;
        int error;
    } cases[] = {
        {"short", folder, "short.bcd", ENOEXEC},
        {"long", folder, "long.bcd", EFBIG},
        {"missing", folder, "missing.bcd", ENOENT},
        {"folder", folder, "folder.bcd", EISDIR},
        // No writer: a blocking open would wait for ever.
        {"FIFO", folder, "fifo.bcd", EINVAL},
        {"endless device", folder, "zero.bcd", EINVAL},
        {"no folder", nowhere, "good.bcd", ENOENT},
    };
    for (const Case& c : cases) {
        // Starts each case with three stale bytes, so the empty vector expected afterwards proves
        // that a failed read clears what an earlier one left.
        image.assign(3, 1);
        EXPECT_EQ(firmware::ReadImageFile(c.images, c.file, image), c.error) << c.name;
        EXPECT_TRUE(image.empty()) << c.name;
    }
    EXPECT_FALSE(folder.TakesSimulatorImages());
}

// The size passed to MakeSimFirmwareImage is that of the whole image, not of the payload. The last
// two checks use the same image and model and differ only in the world, which alone turns Valid
// into SimulatorImage.
TEST(FirmwareImage, SimulatedImagesPassTheUpdatersChecks)
{
    const std::vector<uint8_t> image = platform::sim::MakeSimFirmwareImage(0x14, 0x01060002, 4096);
    ASSERT_EQ(image.size(), 4096u);
    EXPECT_EQ(firmware::Check(image.data(), image.size()), firmware::Verdict::Valid);
    EXPECT_EQ(firmware::HeaderWord(image.data(), firmware::kVersionOffset), 0x01060002u);
    EXPECT_TRUE(firmware::HeaderVersionSupported(firmware::HeaderWord(image.data(), firmware::kHeaderVersionOffset)));
    EXPECT_EQ(image, platform::sim::MakeSimFirmwareImage(0x14, 0x01060002, 4096)) << "payload is deterministic";
    // They carry the mark and say their model, so only a simulated SL takes this one.
    EXPECT_EQ(std::string(image.begin() + 0x40, image.begin() + 0x50), "CorvaneSimulated");
    EXPECT_TRUE(firmware::IsSimulatorImage(image.data(), image.size()));
    EXPECT_EQ(firmware::ImageModelId(image.data(), image.size()), 0x14u);
    EXPECT_EQ(firmware::Admit(image.data(), image.size(), 0x14, true), firmware::Verdict::Valid);
    EXPECT_EQ(firmware::Admit(image.data(), image.size(), 0x14, false), firmware::Verdict::SimulatorImage);
}

// The simulated world's images are made in memory, one per model under its file name, and only that
// world takes them.
TEST(FirmwareImage, TheSimulatedWorldsImagesAreMadeInMemory)
{
    platform::sim::SimFirmwareImages images;
    EXPECT_TRUE(images.TakesSimulatorImages());
    struct Case {
        // The whole name must match, suffix included. A folder part is not stripped either, so
        // "../DeckXL.bcd" is as unknown as "DeckZL.bcd".
        const char* file;
        int error;
        uint32_t model;
    } cases[] = {
        {"DeckXL.bcd", 0, 0x13},
        {"DeckSL.bcd", 0, 0x14},
        {"DeckXL", ENOENT, 0},
        {"DeckZL.bcd", ENOENT, 0},
        {"../DeckXL.bcd", ENOENT, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image;
        EXPECT_EQ(firmware::ReadImageFile(images, c.file, image), c.error) << c.file;
        // A refused name yields no image, and reading header words from an empty vector would run
        // out of bounds.
        if (c.error != 0)
            continue;
        EXPECT_EQ(image.size(), 0x30000u) << c.file;
        EXPECT_EQ(firmware::HeaderWord(image.data(), 0x1C), 0x01050000u) << c.file;
        // Admitted with the row's own model, so if the two names handed out each other's image the
        // verdict would be OtherModel.
        EXPECT_EQ(firmware::Admit(image.data(), image.size(), c.model, true), firmware::Verdict::Valid) << c.file;
    }
}
