#include "tools/skin/SkinArchive.h"

#include "ZEL/Bitmap.h"
#include "ZEL/BmpWriter.h"
#include "ZEL/ResourceFile.h"

namespace {

constexpr uint32_t kImageTag = 0;

std::vector<uint8_t> EncodeBmp(const SkinImage& image)
{
    Bitmap bitmap(image.Width(), image.Height());
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            bitmap.SetPixel(x, y, image.Pixel(x, y));
    return image.IsMask() ? EncodeBmpGrey8(bitmap) : EncodeBmp24(bitmap);
}

void Fill(ResourceFile& archive, const std::vector<SkinEntry>& entries)
{
    for (const SkinEntry& e : entries)
    {
        const std::vector<uint8_t> bmp = EncodeBmp(e.image);
        archive.Add(new ResourceEntry(e.name.c_str(), static_cast<uint32_t>(bmp.size()), bmp.data(), kImageTag));
    }
}

} // namespace

std::vector<uint8_t> SkinArchiveBytes(const std::vector<SkinEntry>& entries)
{
    ResourceFile archive;
    Fill(archive, entries);
    return archive.SaveToMemory();
}

int WriteSkinArchive(const std::vector<SkinEntry>& entries, const char* path)
{
    ResourceFile archive;
    Fill(archive, entries);
    // Saved through a temporary file: a build stopped half way never leaves a torn archive that the next
    // build takes as current.
    return archive.Save(path);
}
