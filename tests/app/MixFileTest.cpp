/*
 * Checks the mix file format on bytes in memory, with no application or unit involved. Build
 * writes a 20-byte header and one chunk, which has a 12-byte header of its own and then four bytes
 * for each value; Read verifies this and returns a result code. The helpers alter words of a good
 * file and renew its outer checksum, so that a test can get past that check to the ones behind it.
 * The length word must be right before Reseal runs, because it decides how many bytes are summed.
 */
#include "app/MixFile.h"
#include "model/ParameterIds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

namespace {

constexpr uint32_t kId = 102;
constexpr uint32_t kVersion = 1;
constexpr size_t kMaxValues = 181;

uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t word)
{
    for (int k = 0; k < 4; ++k)
        bytes[offset + static_cast<size_t>(k)] = static_cast<uint8_t>(word >> (8 * k));
}

// The test's own checksum: the sum of the region's words with the checksum word left out.
uint32_t Sum(const std::vector<uint8_t>& bytes, size_t offset, size_t length, size_t skip)
{
    // The sum wraps at 32 bits, and the loop stops at the last whole word, so one to three odd
    // bytes at the end do not count.
    uint32_t sum = 0;
    for (size_t at = offset; at + 4 <= offset + length; at += 4)
        if (at != skip)
            sum += Word(bytes, at);
    return sum;
}

// Renews the file checksum at byte 12 but not the chunk's at byte 28. The chunk checksum is itself
// part of the file sum, so any change to it has to come first.
void Reseal(std::vector<uint8_t>& bytes)
{
    PutWord(bytes, 12, Sum(bytes, 0, Word(bytes, 8), 12));
}

std::vector<uint8_t> FullFile()
{
    std::vector<float> values(kMaxValues);
    // Eighths from 0 to 1 are exact in a float, so they can be compared for equality. Index 41
    // gets 41 % 9 = 5, hence the 5/8 expected for the sample rate.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i % 9) / 8.0f;
    return MixFile::Build(kId, kVersion, values);
}

MixFile::ReadResult ReadBack(const std::vector<uint8_t>& bytes, std::vector<float>* values)
{
    return MixFile::Read(bytes, bytes.size(), kId, kVersion, kMaxValues, values);
}

} // namespace

TEST(MixFileTest, TwoValuesMakeThisExactFile)
{
    const std::vector<float> values = {0.5f, 1.0f};
    // The chunk sum is 20 + 0x3F000000 + 0x3F800000 = 0x7E800014. The file sum adds 102 + 1 + 40 +
    // 1, the chunk's length, its checksum and both values, and wraps to 0xFD0000B8.
    const std::vector<uint8_t> expected = {
        102, 0, 0, 0,   1, 0, 0, 0,   40, 0, 0, 0,   0xB8, 0x00, 0x00, 0xFD,   1, 0, 0, 0,   // header
        0, 0, 0, 0,     20, 0, 0, 0,  0x14, 0x00, 0x80, 0x7E,                                // chunk header
        0x00, 0x00, 0x00, 0x3F,       0x00, 0x00, 0x80, 0x3F,                                // 0.5, 1.0
    };
    EXPECT_EQ(MixFile::Build(kId, kVersion, values), expected);
}

TEST(MixFileTest, AFullFileIs756BytesAndBothChecksumsVerify)
{
    const std::vector<uint8_t> bytes = FullFile();
    ASSERT_EQ(bytes.size(), 756u);
    EXPECT_EQ(Word(bytes, 0), 102u);
    EXPECT_EQ(Word(bytes, 4), 1u);
    EXPECT_EQ(Word(bytes, 8), 756u);
    EXPECT_EQ(Word(bytes, 16), 1u);
    EXPECT_EQ(Word(bytes, 20), 0u);
    // 12 bytes of chunk header and 181 * 4 = 724 bytes of values; the file header's 20 bytes bring
    // the file to 756.
    EXPECT_EQ(Word(bytes, 24), 736u);
    EXPECT_EQ(Word(bytes, 28), Sum(bytes, 20, 736, 28));
    EXPECT_EQ(Word(bytes, 12), Sum(bytes, 0, 756, 12));

    std::vector<float> values;
    ASSERT_EQ(ReadBack(bytes, &values), MixFile::ReadResult::kValues);
    ASSERT_EQ(values.size(), kMaxValues);
    EXPECT_EQ(values[Param::kSampleRate], 5.0f / 8.0f);
    EXPECT_EQ(MixFile::Build(kId, kVersion, values), bytes);
}

TEST(MixFileTest, DamagedFilesAreRefusedWithTheirReason)
{
    using R = MixFile::ReadResult;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        R result;
    };
    // The results fix the order of the checks: identifier and version, then length, then checksums
    // and chunks. Seven bytes lack a whole version word and count as too old; eleven have both
    // words but no whole length. A chunk count of 0 still yields the values of the first chunk if
    // its header fits. A chunk length of 740 would hold 182 values and also overrun the file, yet
    // gives kNoValues, so the limit on values is tested before the file's end.
    const Case cases[] = {
        {"identifier 101", [](auto& b) { PutWord(b, 0, 101); }, R::kTooOld},
        {"version 2", [](auto& b) { PutWord(b, 4, 2); }, R::kTooOld},
        {"four bytes appended", [](auto& b) { b.insert(b.end(), 4, 0); }, R::kWrongLength},
        {"one byte appended", [](auto& b) { b.push_back(7); }, R::kValues},
        {"three bytes appended", [](auto& b) { b.insert(b.end(), 3, 7); }, R::kValues},
        {"one value bit flipped", [](auto& b) { b[32 + 4 * 100] ^= 0x10; }, R::kCorrupt},
        {"chunk checksum wrong, file resealed", [](auto& b) { b[28] ^= 1; Reseal(b); }, R::kCorrupt},
        {"cut short, length word fixed", [](auto& b) { b.resize(400); PutWord(b, 8, 400); Reseal(b); }, R::kCorrupt},
        {"no chunks claimed", [](auto& b) { PutWord(b, 16, 0); Reseal(b); }, R::kValues},
        {"a second chunk claimed", [](auto& b) { PutWord(b, 16, 2); Reseal(b); }, R::kCorrupt},
        {"every chunk count", [](auto& b) { PutWord(b, 16, 0xFFFFFFFF); Reseal(b); }, R::kCorrupt},
        {"chunk identifier 1", [](auto& b) { PutWord(b, 20, 1); Reseal(b); }, R::kCorrupt},
        {"no chunks, identifier 1", [](auto& b) { PutWord(b, 16, 0); PutWord(b, 20, 1); Reseal(b); }, R::kNoValues},
        {"no chunks, chunk too long",
         [](auto& b) { PutWord(b, 16, 0); PutWord(b, 24, 740); Reseal(b); }, R::kNoValues},
        {"no chunks, chunk shorter than its header",
         [](auto& b) { PutWord(b, 16, 0); PutWord(b, 24, 8); Reseal(b); }, R::kCorrupt},
        {"no chunks, chunk beyond the file",
         [](auto& b) { b.resize(100); PutWord(b, 8, 100); PutWord(b, 16, 0); Reseal(b); }, R::kCorrupt},
        {"empty", [](auto& b) { b.clear(); }, R::kTooOld},
        {"seven bytes", [](auto& b) { b.resize(7); }, R::kTooOld},
        {"eleven bytes", [](auto& b) { b.resize(11); }, R::kWrongLength},
        {"header only", [](auto& b) { b.resize(20); PutWord(b, 8, 20); Reseal(b); }, R::kCorrupt},
        {"sixteen bytes", [](auto& b) { b.resize(16); PutWord(b, 8, 16); }, R::kCorrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = FullFile();
        c.damage(bytes);
        // A marker that no file here contains, to reveal a list that was cleared or partly filled
        // before the refusal.
        std::vector<float> values = {42.0f};
        EXPECT_EQ(ReadBack(bytes, &values), c.result);
        if (c.result != R::kValues) {
            EXPECT_THAT(values, ::testing::ElementsAre(42.0f));   // a refused file leaves the list alone
        }
    }
}

TEST(MixFileTest, SeveralChunksAreAllCheckedAndValuesComeFromTheFirst)
{
    std::vector<uint8_t> bytes = MixFile::Build(kId, kVersion, std::vector<float>{0.25f, 0.75f});
    // Identifier 0, length 16, then the chunk's own checksum, 16 + 0x3F800000 = 0x3F800010, and
    // the value 1.0.
    const std::vector<uint8_t> second = {0, 0, 0, 0, 16, 0, 0, 0, 0x10, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F};
    bytes.insert(bytes.end(), second.begin(), second.end());   // a chunk holding 1.0
    PutWord(bytes, 8, static_cast<uint32_t>(bytes.size()));
    PutWord(bytes, 16, 2);
    Reseal(bytes);
    std::vector<float> values;
    ASSERT_EQ(ReadBack(bytes, &values), MixFile::ReadResult::kValues);
    EXPECT_THAT(values, ::testing::ElementsAre(0.25f, 0.75f));

    bytes[bytes.size() - 1] ^= 1;   // the second chunk's value
    PutWord(bytes, 12, 0);
    // With the file checksum valid again, only the second chunk's own checksum can give the damage
    // away, although no value is taken from that chunk.
    Reseal(bytes);
    EXPECT_EQ(ReadBack(bytes, &values), MixFile::ReadResult::kCorrupt);
}

TEST(MixFileTest, AFileTooLargeToBeOursIsTheWrongLength)
{
    std::vector<uint8_t> prefix = FullFile();
    // The stated size is larger than the buffer, so Read must refuse on the size before it reaches
    // for bytes past the prefix. The list may be null because a refusal does not touch it.
    EXPECT_EQ(MixFile::Read(prefix, prefix.size() + MixFile::kMaxFileBytes, kId, kVersion, kMaxValues, nullptr),
              MixFile::ReadResult::kWrongLength);
}

TEST(MixFileTest, ValuesTravelAsTheirBitPatterns)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 3.5 and infinity must come through unchanged, as limiting values to 0 to 1 is not done at
    // this level.
    const std::vector<float> values = {nan, -0.0f, 3.5f, std::numeric_limits<float>::infinity()};
    std::vector<float> back;
    ASSERT_EQ(ReadBack(MixFile::Build(kId, kVersion, values), &back), MixFile::ReadResult::kValues);
    ASSERT_EQ(back.size(), 4u);
    // Compared as bytes because a NaN is unequal to itself, and -0.0 equals 0.0, which would hide
    // a lost sign.
    EXPECT_EQ(std::memcmp(back.data(), values.data(), sizeof(float) * 4), 0);
}

TEST(MixFileTest, RefusalsHaveTheirTexts)
{
    EXPECT_STREQ(MixFile::RefusalText(MixFile::ReadResult::kTooOld),
                 "Sorry, but this file is too old, and is no longer supported! We've had to change the file format "
                 "to make it more robust and work better! Any new files you create will work ok though.");
    EXPECT_STREQ(MixFile::RefusalText(MixFile::ReadResult::kWrongLength), "This file has the wrong length.");
    EXPECT_STREQ(MixFile::RefusalText(MixFile::ReadResult::kCorrupt), "This file is corrupt.");
}

TEST(MixFileTest, DefaultsFileNamesCarryTheSerialAsFourDigitsAtLeast)
{
    struct Case {
        uint64_t guid;
        const char* name;
    };
    // The number is the low 16 bits in decimal, padded to four digits: 0x002A gives 0042 and
    // 0x0604 gives 1540. 0xFFFF there is still a serial, 65535; it is the identifier with all 64
    // bits set that gets a name without a number.
    for (const Case& c : {Case{0x0C0A7E010003002Aull, "com.orvalen.CorvaneDeckDefault.0042.cvdck"},
                          Case{0x0C0A7E0100060007ull, "com.orvalen.CorvaneDeckDefault.0007.cvdck"},
                          Case{0x0C0A7E010003FFFFull, "com.orvalen.CorvaneDeckDefault.65535.cvdck"},
                          Case{0x33EE0604ull, "com.orvalen.CorvaneDeckDefault.1540.cvdck"},
                          Case{~0ull, "com.orvalen.CorvaneDeckDefault.cvdck"}})
        EXPECT_EQ(MixFile::DefaultsFileBaseName(c.guid), c.name);
}
