/*
 * Reads, holds, searches and writes an archive of named data blocks. An image starts with a
 * big-endian count and one pair of offsets per entry, for its name and its record; a record is
 * size, tag and bytes. Load reads a file and passes it to LoadFromMemory, which checks it and
 * builds the entries; Save does the reverse through SaveToMemory. The mOwns flag decides whether
 * Clear deletes the entries, so it may change only after Clear has run. Lookups by name go through
 * CompareNames and give the first match.
 */
#include "ZEL/ResourceFile.h"

#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <string>

ResourceFile g_Resources;

namespace {

constexpr size_t kCountBytes = 4;
constexpr size_t kPairBytes = 8;
constexpr size_t kRecordHeaderBytes = 8;
constexpr size_t kMaxNameBytes = kResourceNameChars - 1;

uint32_t ReadBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void AppendBig32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

int WriteBig32(std::FILE* file, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes ? 0 : EIO;
}

void CopyName(char (&to)[kResourceNameChars], const char* from, size_t length)
{
    // The terminator is written here, so the source needs none; LoadFromMemory relies on that for
    // names cut at 255 bytes.
    length = std::min(length, kMaxNameBytes);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

int NameByte(char c)
{
    const auto value = static_cast<signed char>(c);
    // Folding the end bytes to 0 makes a line feed, a zero and 0x80 equal to CompareNames, so
    // "dial\n64" matches "dial".
    return value < 32 ? 0 : value;
}

} // namespace

ResourceEntry::ResourceEntry(const char* name, uint32_t size, const void* data, uint32_t tag)
    : mSize(size), mTag(tag)
{
    CopyName(mName, name, std::strlen(name));
    // At least one byte is allocated so that a resource of size 0 still has a non-null block; null
    // then means that the memory could not be had.
    auto* block = new (std::nothrow) uint8_t[size ? size : 1];
    if (block) {
        if (size && data)
            std::memcpy(block, data, size);
        mData.reset(block);
    }
}

ResourceEntry::ResourceEntry(const char* name, uint32_t size, std::shared_ptr<const uint8_t[]> data, uint32_t tag)
    : mSize(size), mTag(tag), mData(std::move(data))
{
    CopyName(mName, name, std::strlen(name));
}

void ResourceEntry::GetName(char* buffer) const
{
    std::memcpy(buffer, mName, kResourceNameChars);
}

int ResourceEntry::WriteName(std::FILE* file) const
{
    const size_t length = std::strlen(mName) + 1;
    return std::fwrite(mName, 1, length, file) == length ? 0 : EIO;
}

int ResourceEntry::WriteData(std::FILE* file) const
{
    if (int error = WriteBig32(file, mSize))
        return error;
    if (int error = WriteBig32(file, mTag))
        return error;
    if (mSize == 0)
        return 0;
    if (!mData)
        return EINVAL;
    return std::fwrite(mData.get(), 1, mSize, file) == mSize ? 0 : EIO;
}

ResourceFile::~ResourceFile()
{
    Clear();
}

int ResourceFile::Load(const char* path)
{
    Clear();
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return 0;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool readError = std::ferror(file) != 0;
    // Closed before either result is looked at, so a read error does not leave the file open.
    const int closed = std::fclose(file) == 0 ? 0 : errno;
    if (readError)
        return EIO;
    const int loaded = LoadFromMemory(bytes.data(), bytes.size());
    return loaded ? loaded : closed;
}

int ResourceFile::LoadFromMemory(const void* image, size_t length)
{
    Clear();
    mOwns = true;
    const auto* bytes = static_cast<const uint8_t*>(image);
    if (length == 0)
        return 0;
    if (length < kCountBytes)
        return EINVAL;
    // Read as signed, so a count of 0x80000000 or more is negative and gives an empty archive with
    // result 0, not EINVAL.
    const auto count = static_cast<int32_t>(ReadBig32(bytes));
    if (count <= 0)
        return 0;
    // Dividing avoids the overflow that count times 8 could cause: 28 bytes leave (28 - 4) / 8 = 3
    // pairs, so a count of 4 fails.
    if ((length - kCountBytes) / kPairBytes < static_cast<uint32_t>(count))
        return EINVAL;

    // Every entry is checked before any is kept, and records read more than once share one block, so a
    // damaged file gives an empty archive and never costs more memory than its own length.
    std::vector<ResourceEntry*> entries;
    std::map<uint32_t, std::shared_ptr<const uint8_t[]>> blocks;
    size_t blockBytes = 0;
    auto fail = [&entries] {
        for (ResourceEntry* entry : entries)
            delete entry;
        return EINVAL;
    };
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* pair = bytes + kCountBytes + kPairBytes * size_t(i);
        const uint32_t nameOffset = ReadBig32(pair);
        const uint32_t dataOffset = ReadBig32(pair + 4);
        if (nameOffset >= length)
            return fail();
        const size_t available = std::min(length - nameOffset, kMaxNameBytes);
        const auto* name = reinterpret_cast<const char*>(bytes + nameOffset);
        const void* end = std::memchr(name, '\0', available);
        // A name without a zero byte passes only if 255 bytes were there to search, and is then
        // cut to 255; one that runs into the end of the image is damage.
        if (!end && available < kMaxNameBytes)
            return fail();
        const size_t nameLength = end ? static_cast<const char*>(end) - name : available;

        // The offset is compared first, since length - dataOffset is unsigned and would wrap.
        if (dataOffset > length || length - dataOffset < kRecordHeaderBytes)
            return fail();
        const uint32_t size = ReadBig32(bytes + dataOffset);
        const uint32_t tag = ReadBig32(bytes + dataOffset + 4);
        if (size > length - dataOffset - kRecordHeaderBytes)
            return fail();
        // Blocks are keyed by record offset, so overlapping records at different offsets are
        // copied separately. In a 100-byte image, records at 20 and 24 with 60 data bytes each
        // both fit, but their sum of 120 exceeds 100 and the load fails.
        auto& block = blocks[dataOffset];
        if (!block) {
            blockBytes += size;
            if (blockBytes > length)
                return fail();
            auto* copy = new (std::nothrow) uint8_t[size ? size : 1];
            if (copy && size)
                std::memcpy(copy, bytes + dataOffset + kRecordHeaderBytes, size);
            block.reset(copy);
        }
        char entryName[kResourceNameChars];
        CopyName(entryName, name, nameLength);
        entries.push_back(new ResourceEntry(entryName, size, block, tag));
    }
    mEntries = std::move(entries);
    return 0;
}

std::vector<uint8_t> ResourceFile::SaveToMemory() const
{
    std::vector<uint8_t> out;
    const size_t count = mEntries.size();
    // Space for the count and directory is held open because the offsets are known only once names
    // and records are appended. One entry "ab" with 5 data bytes: name at 4 + 8 = 12, record at 12
    // + 3 = 15, end at 15 + 8 + 5 = 28.
    out.resize(kCountBytes + kPairBytes * count);
    std::vector<uint32_t> nameOffsets;
    std::vector<uint32_t> dataOffsets;
    for (const ResourceEntry* entry : mEntries) {
        nameOffsets.push_back(static_cast<uint32_t>(out.size()));
        const char* name = entry->Name();
        out.insert(out.end(), name, name + std::strlen(name) + 1);
    }
    // Each entry gets a record of its own, even when it shares its block, so saving a loaded
    // archive can make it larger.
    for (const ResourceEntry* entry : mEntries) {
        dataOffsets.push_back(static_cast<uint32_t>(out.size()));
        AppendBig32(out, entry->GetSize());
        AppendBig32(out, entry->GetTag());
        if (entry->GetData())
            out.insert(out.end(), entry->GetData(), entry->GetData() + entry->GetSize());
        else
            out.resize(out.size() + entry->GetSize());
    }
    std::vector<uint8_t> head;
    AppendBig32(head, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        AppendBig32(head, nameOffsets[i]);
        AppendBig32(head, dataOffsets[i]);
    }
    std::memcpy(out.data(), head.data(), head.size());
    return out;
}

int ResourceFile::Save(const char* path) const
{
    // Offsets are 32 bits wide and SaveToMemory casts to that width, so a larger image is refused
    // before anything is written.
    size_t total = kCountBytes;
    for (const ResourceEntry* entry : mEntries)
        total += kPairBytes + std::strlen(entry->Name()) + 1 + kRecordHeaderBytes + entry->GetSize();
    if (total > UINT32_MAX)
        return EFBIG;
    return platform::WriteFileAtomically(path, SaveToMemory());
}

void ResourceFile::CopyFrom(const ResourceFile& other)
{
    // Copying from itself would clear the very list it copies.
    if (&other == this)
        return;
    Clear();
    mOwns = false;
    mEntries = other.mEntries;
}

void ResourceFile::Add(ResourceEntry* entry)
{
    // Appended last, so an entry whose name is already present stays hidden from Find. While mOwns
    // is true Clear deletes the entry, so it must come from new.
    mEntries.push_back(entry);
}

void ResourceFile::Remove(const ResourceEntry* entry)
{
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
        if (*it == entry) {
            mEntries.erase(it);
            return;
        }
    }
}

void ResourceFile::RemoveByName(const char* name)
{
    const int index = IndexOf(name);
    if (index >= 0)
        mEntries.erase(mEntries.begin() + index);
}

int ResourceFile::IndexOf(const char* name) const
{
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (CompareNames(mEntries[i]->Name(), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

ResourceEntry* ResourceFile::GetEntry(int index) const
{
    // Takes IndexOf's -1 as well, which lets Find pass it on unchecked.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return mEntries[size_t(index)];
}

ResourceEntry* ResourceFile::Find(const char* name) const
{
    return GetEntry(IndexOf(name));
}

ResourceEntry* ResourceFile::FindByTag(uint32_t tag) const
{
    for (ResourceEntry* entry : mEntries) {
        if (entry->GetTag() == tag)
            return entry;
    }
    return nullptr;
}

void ResourceFile::Clear()
{
    if (mOwns) {
        for (ResourceEntry* entry : mEntries)
            delete entry;
    }
    mEntries.clear();
}

int ResourceFile::CompareNames(const char* a, const char* b)
{
    for (size_t i = 0;; ++i) {
        const int left = NameByte(a[i]);
        const int right = NameByte(b[i]);
        // Stops at the first difference or the common end, so a prefix sorts first: "knob" against
        // "knob2" gives 0 - 50 = -50.
        if (left != right || left == 0)
            return left - right;
    }
}
