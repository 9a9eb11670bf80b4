// The archive of named binary resources ("ProjectResources.res"): reader, writer and lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

constexpr size_t kResourceNameChars = 256;

// One named resource; owns its data block.
class ResourceEntry {
public:
    // Copies the name (cut to 255 characters) and the data; mData stays null when the block cannot be had.
    ResourceEntry(const char* name, uint32_t size, const void* data, uint32_t tag);
    // Shares a block with other entries of the same archive record; `data` holds `size` bytes or is null.
    ResourceEntry(const char* name, uint32_t size, std::shared_ptr<const uint8_t[]> data, uint32_t tag);
    ~ResourceEntry() = default;
    ResourceEntry(const ResourceEntry&) = delete;
    ResourceEntry& operator=(const ResourceEntry&) = delete;

    uint32_t GetSize() const { return mSize; }
    const uint8_t* GetData() const { return mData.get(); }
    // buffer holds kResourceNameChars characters.
    void GetName(char* buffer) const;
    const char* Name() const { return mName; }
    uint32_t GetTag() const { return mTag; }
    void SetTag(uint32_t tag) { mTag = tag; }

    // Both return 0 or an errno value.
    int WriteName(std::FILE* file) const;
    int WriteData(std::FILE* file) const;

private:
    char mName[kResourceNameChars] = {};
    uint32_t mSize = 0;
    uint32_t mTag = 0;
    // Entries read from one record of an archive share its block, so a directory that names one record
    // many times costs one copy.
    std::shared_ptr<const uint8_t[]> mData;
};

class ResourceFile {
public:
    ResourceFile() = default;
    ~ResourceFile();
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;

    // Replaces the entries with the file's; a missing or damaged file leaves the archive empty. Returns 0
    // when the file was read (or could not be opened), else an errno value from closing it.
    int Load(const char* path);
    // Replaces the entries with those of an archive image of `length` bytes; entries copy their data.
    // Returns 0, or EINVAL for a damaged image (the archive is then empty).
    int LoadFromMemory(const void* image, size_t length);
    // Writes the archive: count, directory, all names, then all data records. Returns 0 or an errno value.
    int Save(const char* path) const;
    // The same layout into memory.
    std::vector<uint8_t> SaveToMemory() const;

    // Shares the other archive's entries; this archive must not outlive it and never deletes them.
    void CopyFrom(const ResourceFile& other);
    // The archive takes ownership when it owns its entries.
    void Add(ResourceEntry* entry);
    void Remove(const ResourceEntry* entry);
    void RemoveByName(const char* name);
    int IndexOf(const char* name) const;
    int GetCount() const { return static_cast<int>(mEntries.size()); }
    ResourceEntry* GetEntry(int index) const;
    ResourceEntry* Find(const char* name) const;
    ResourceEntry* FindByTag(uint32_t tag) const;
    void Clear();
    bool Owns() const { return mOwns; }

    // Names end at their first byte below 32 taken as a signed byte (controls, 0x80 and above);
    // case-sensitive. Negative, 0 or positive.
    static int CompareNames(const char* a, const char* b);

private:
    bool mOwns = true;
    std::vector<ResourceEntry*> mEntries;
};

// The process-wide archive, filled once at start from "ProjectResources.res".
extern ResourceFile g_Resources;
