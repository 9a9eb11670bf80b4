/*
 * Drives ResourceFile and ResourceEntry through their public calls, using small hand-written byte
 * images whose offsets can be checked by eye. An image is a big-endian count, then pairs of name
 * offset and record offset measured from the start of the image, then zero-terminated names, then
 * records of size, tag and data. Loading turns an image into entries, saving does the reverse, and
 * the lookup tests work on entries added by hand. A test that deletes an entry itself first takes
 * it out of the archive.
 */
#include "ZEL/ResourceFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Takes ints so that tables can mix character literals and values such as 0xFF without casts; each
// value is narrowed to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

std::string TempPath(const char* name)
{
    return (std::filesystem::path(testing::TempDir()) / name).string();
}

// One entry "ab", tag 0x01020304, data 1 2 3: count, one pair (12, 15), the name, the record.
const std::vector<uint8_t> kOneEntry = Bytes({0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 15, 'a', 'b', 0,
                                              0, 0, 0, 3, 1, 2, 3, 4, 1, 2, 3});

TEST(ResourceFile, WritesCountDirectoryNamesThenRecords)
{
    ResourceFile archive;
    const uint8_t data[] = {1, 2, 3};
    // The tag is stored high byte first, so 0x01020304 comes out as 1, 2, 3, 4. The record starts
    // at 15 because the name takes bytes 12 to 14, its zero included.
    archive.Add(new ResourceEntry("ab", 3, data, 0x01020304));
    EXPECT_EQ(archive.SaveToMemory(), kOneEntry);
}

TEST(ResourceFile, SavedFileLoadsBackTheSameEntriesInOrder)
{
    ResourceFile archive;
    const uint8_t first[] = {'B', 'M', 0, 7};
    const uint8_t second[] = {9};
    archive.Add(new ResourceEntry("Background.bmp", sizeof first, first, 17));
    archive.Add(new ResourceEntry("font.bmp", sizeof second, second, 0xFFFFFFFF));
    // A null pointer is accepted as data when the size is 0, yet the loaded copy of this entry
    // must still return a non-null data pointer.
    archive.Add(new ResourceEntry("empty", 0, nullptr, 0));
    const std::string path = TempPath("roundtrip.res");
    ASSERT_EQ(archive.Save(path.c_str()), 0);

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(file.size(), 32u);
    // The bytes are put together by hand, so the stored order is tested apart from the loader.
    // Three pairs of 8 bytes after the 4-byte count put the first name at 28.
    const uint32_t firstName = (file[4] << 24) | (file[5] << 16) | (file[6] << 8) | file[7];
    EXPECT_EQ(firstName, 4u + 8u * 3u);

    ResourceFile loaded;
    ASSERT_EQ(loaded.Load(path.c_str()), 0);
    ASSERT_EQ(loaded.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const ResourceEntry* a = archive.GetEntry(i);
        const ResourceEntry* b = loaded.GetEntry(i);
        EXPECT_STREQ(a->Name(), b->Name());
        EXPECT_EQ(a->GetSize(), b->GetSize());
        EXPECT_EQ(a->GetTag(), b->GetTag());
        ASSERT_NE(b->GetData(), nullptr);
        EXPECT_EQ(0, std::memcmp(a->GetData(), b->GetData(), a->GetSize()));
    }
    std::filesystem::remove(path);
}

TEST(ResourceFile, LoadingReplacesEntriesAndAMissingFileLeavesItEmpty)
{
    ResourceFile archive;
    ASSERT_EQ(archive.LoadFromMemory(kOneEntry.data(), kOneEntry.size()), 0);
    // The extra entry brings the list to two, so a load that appended would end with three entries
    // instead of one.
    archive.Add(new ResourceEntry("extra", 0, nullptr, 0));
    ASSERT_EQ(archive.LoadFromMemory(kOneEntry.data(), kOneEntry.size()), 0);
    EXPECT_EQ(archive.GetCount(), 1);
    // A file that does not exist counts as an empty archive: the result is 0, not an error, and
    // the entries held before are dropped.
    EXPECT_EQ(archive.Load(TempPath("no-such-archive.res").c_str()), 0);
    EXPECT_EQ(archive.GetCount(), 0);
}

TEST(ResourceFile, EmptyOrNegativeCountLoadsEmpty)
{
    // The count is read as signed, so 0x80000001 is negative and means no entries; the incomplete
    // directory behind it is not an error. An image of zero bytes also succeeds, unlike one that
    // stops inside the count.
    for (const auto& image : {std::vector<uint8_t>{}, Bytes({0x80, 0, 0, 1, 0, 0, 0, 12}), Bytes({0, 0, 0, 0})}) {
        ResourceFile archive;
        EXPECT_EQ(archive.LoadFromMemory(image.data(), image.size()), 0);
        EXPECT_EQ(archive.GetCount(), 0);
    }
}

TEST(ResourceFile, DamagedArchivesLoadEmpty)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
    };
    // Each image breaks one bound, and the sums must not wrap. In the 4 GB case the data starts at
    // 14 + 8 = 22; adding 0xFFFFFFFF in 32 bits would give 21, which seems to fit the 22-byte
    // image. The huge count likewise overflows 32 bits when multiplied by the 8 bytes of a pair.
    // In the last case the second record offset, 90, lies beyond the 30 bytes, and the good first
    // entry must go too.
    const Case cases[] = {
        {"count cut short", Bytes({0, 0, 1})},
        {"count beyond the directory", Bytes({0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 15, 'a', 0, 0, 0, 0, 0, 0, 0, 0})},
        {"huge count", Bytes({0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 12, 0, 0, 0, 14})},
        {"name offset past the end", Bytes({0, 0, 0, 1, 0, 0, 0, 99, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"name without a terminator", Bytes({0, 0, 0, 1, 0, 0, 0, 20, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'})},
        {"data offset past the end", Bytes({0, 0, 0, 1, 0, 0, 0, 12, 0xFF, 0xFF, 0xFF, 0xF0, 'a', 0})},
        {"record header cut short", Bytes({0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 14, 'a', 0, 0, 0, 0})},
        {"size past the end", Bytes({0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 14, 'a', 0, 0, 0, 0, 9, 0, 0, 0, 0, 1})},
        {"size of 4 GB", Bytes({0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 14, 'a', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})},
        {"good first entry, bad second",
         Bytes({0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 22, 0, 0, 0, 20, 0, 0, 0, 90, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        ResourceFile archive;
        EXPECT_EQ(archive.LoadFromMemory(c.image.data(), c.image.size()), EINVAL) << c.what;
        EXPECT_EQ(archive.GetCount(), 0) << c.what;
    }
}

TEST(ResourceFile, DamagedFileLoadsEmpty)
{
    const std::string path = TempPath("damaged.res");
    {
        // The inner scope closes the stream, so the bytes are on disk before Load opens the file.
        // The record at 14 has only 4 of the 8 bytes its size and tag need.
        std::ofstream out(path, std::ios::binary);
        const auto image = Bytes({0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 14, 'a', 0, 0, 0, 0, 9});
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    ResourceFile archive;
    EXPECT_NE(archive.Load(path.c_str()), 0);
    EXPECT_EQ(archive.GetCount(), 0);
    std::filesystem::remove(path);
}

TEST(ResourceFile, NameWithoutTerminatorInItsFirst255BytesIsCut)
{
    // The record, at 12, comes before the name, at 20, because offsets may point in either order.
    // The name runs to the end of the image without a zero. That is accepted here since 255
    // characters are available, whereas a name that meets the end of the image sooner is damage.
    std::vector<uint8_t> image = Bytes({0, 0, 0, 1, 0, 0, 0, 20, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0});
    image.insert(image.end(), 300, 'n');
    ResourceFile archive;
    ASSERT_EQ(archive.LoadFromMemory(image.data(), image.size()), 0);
    ASSERT_EQ(archive.GetCount(), 1);
    EXPECT_EQ(std::string(archive.GetEntry(0)->Name()), std::string(255, 'n'));
}

TEST(ResourceFile, TwoPairsOnOneRecordGiveTwoEqualEntries)
{
    // Both pairs are (20, 22): the name "a" at 20 and a record at 22 with size 2, tag 5 and data
    // 7, 8. Sharing a record is legal, and the name then finds the entry of the first pair.
    const auto image = Bytes({0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 22, 0, 0, 0, 20, 0, 0, 0, 22,
                              'a', 0, 0, 0, 0, 2, 0, 0, 0, 5, 7, 8});
    ResourceFile archive;
    ASSERT_EQ(archive.LoadFromMemory(image.data(), image.size()), 0);
    ASSERT_EQ(archive.GetCount(), 2);
    EXPECT_EQ(archive.Find("a"), archive.GetEntry(0));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(archive.GetEntry(i)->GetSize(), 2u);
        EXPECT_EQ(archive.GetEntry(i)->GetTag(), 5u);
        EXPECT_EQ(archive.GetEntry(i)->GetData()[1], 8);
    }
}

TEST(ResourceFile, NamesCompareUpToTheirFirstControlOrHighByte)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // A name ends at a byte below 0x20 or from 0x80 up, so a pointer into line-separated text
    // works as a name without being copied. Case matters: 'b' is above 'B', hence the sign 1.
    const Case cases[] = {
        {"Background.bmp", "Background.bmp", 0},
        {"Background.bmp\nFontMask.bmp", "Background.bmp", 0},
        {"Background.bmp\t", "Background.bmp\r", 0},
        {"abc\x80zz", "abc", 0},
        {"abc\xFFzz", "abc\x1F", 0},
        {"background.bmp", "Background.bmp", 1},
        {"a", "b", -1},
        {"ab", "a", 1},
        {"a", "ab", -1},
    };
    for (const Case& c : cases) {
        const int result = ResourceFile::CompareNames(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    }
    // The result is the difference of the first unequal characters, with the end of a name
    // counting as 0, so 'b' - 0 is returned rather than just 1.
    EXPECT_EQ(ResourceFile::CompareNames("ab", "a"), 'b');
}

TEST(ResourceFile, LookupsFindTheFirstMatchInListOrder)
{
    ResourceFile archive;
    auto* first = new ResourceEntry("Background.bmp", 0, nullptr, 1);
    auto* second = new ResourceEntry("Background.bmp", 0, nullptr, 2);
    auto* knob = new ResourceEntry("Knob.bmp", 0, nullptr, 2);
    archive.Add(first);
    archive.Add(second);
    archive.Add(knob);
    // The key stops at the newline, so the second line plays no part in the search.
    EXPECT_EQ(archive.Find("Background.bmp\nKnob.bmp"), first);
    EXPECT_EQ(archive.Find("background.bmp"), nullptr);
    EXPECT_EQ(archive.IndexOf("Knob.bmp"), 2);
    EXPECT_EQ(archive.IndexOf("Missing.bmp"), -1);
    // Both second and knob carry tag 2; second comes earlier in the list and wins.
    EXPECT_EQ(archive.FindByTag(2), second);
    EXPECT_EQ(archive.FindByTag(3), nullptr);
    EXPECT_EQ(archive.GetEntry(3), nullptr);
    EXPECT_EQ(archive.GetEntry(-1), nullptr);

    // Only the first of the two equal names goes, and it is detached, not deleted. The same holds
    // for Remove, so the test has to delete both entries itself, while knob stays with the
    // archive.
    archive.RemoveByName("Background.bmp");
    EXPECT_EQ(archive.Find("Background.bmp"), second);
    archive.Remove(second);
    EXPECT_EQ(archive.GetCount(), 1);
    delete first;
    delete second;
}

TEST(ResourceFile, EntryNamesAreCutTo255Characters)
{
    const std::string longName(300, 'x');
    ResourceEntry entry(longName.c_str(), 0, nullptr, 0);
    // The buffer has to hold the 255 characters that are kept and their terminator, since GetName
    // is given no size.
    char name[kResourceNameChars];
    entry.GetName(name);
    EXPECT_EQ(std::string(name), std::string(255, 'x'));
}

TEST(ResourceFile, CopyFromSharesEntriesWithoutOwningThem)
{
    ResourceFile owner;
    ASSERT_EQ(owner.LoadFromMemory(kOneEntry.data(), kOneEntry.size()), 0);
    // Copying an archive onto itself must change nothing; emptying the list before reading the
    // source would lose the entry and the ownership.
    owner.CopyFrom(owner);
    EXPECT_TRUE(owner.Owns());
    EXPECT_EQ(owner.GetCount(), 1);
    {
        // The inner scope destroys the sharing archive while the owner lives on. Both hold the
        // same entry pointer, so deleting it here would leave the owner with a dangling one.
        ResourceFile shared;
        shared.CopyFrom(owner);
        EXPECT_FALSE(shared.Owns());
        EXPECT_EQ(shared.GetEntry(0), owner.GetEntry(0));
    }
    // The sharing archive is gone; the entry must still be whole.
    EXPECT_EQ(owner.GetEntry(0)->GetData()[2], 3);
}

TEST(ResourceFile, SaveReportsAFolderThatCannotBeWritten)
{
    ResourceFile archive;
    EXPECT_NE(archive.Save(TempPath("no-such-folder/x.res").c_str()), 0);
}

} // namespace
