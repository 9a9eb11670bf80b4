// Feeds arbitrary bytes to the archive reader; whatever loads must save and load back the same.
#include "ZEL/ResourceFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResourceFile archive;
    // The result is ignored, so the checks below also run on whatever a refused load leaves in the
    // archive.
    archive.LoadFromMemory(data, size);
    for (int i = 0; i < archive.GetCount(); ++i) {
        const ResourceEntry* entry = archive.GetEntry(i);
        // Any match will do, not necessarily this entry, so duplicate names pass.
        if (archive.Find(entry->Name()) == nullptr)
            std::abort();
        // Volatile keeps the compiler from dropping the read of the last byte, which touches the
        // far end of the claimed size.
        volatile uint8_t sink = 0;
        if (entry->GetData() && entry->GetSize())
            sink = sink + entry->GetData()[entry->GetSize() - 1];
    }
    const auto image = archive.SaveToMemory();
    ResourceFile again;
    if (again.LoadFromMemory(image.data(), image.size()) != 0 || again.GetCount() != archive.GetCount())
        std::abort();
    // Entries are paired by index, so saving must also keep their order.
    for (int i = 0; i < archive.GetCount(); ++i) {
        const ResourceEntry* a = archive.GetEntry(i);
        const ResourceEntry* b = again.GetEntry(i);
        if (std::strcmp(a->Name(), b->Name()) != 0 || a->GetSize() != b->GetSize() || a->GetTag() != b->GetTag())
            std::abort();
    }
    return 0;
}
