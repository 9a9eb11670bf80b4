// Small fixtures shared by the view library tests: hand-built BMP files, layout records, a fake owner.
#pragma once

#include "ZEL/Bitmap.h"
#include "ZEL/LayoutRecord.h"
#include "ZEL/ViewOwner.h"

#include <array>
#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zeltest {

struct Bgr {
    uint8_t b, g, r;
};

// Keeps the low 16 bits, low byte first, and drops the rest: 0x12345 comes out as 45 23.
inline void Le16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void Le32(std::vector<uint8_t>& out, uint32_t v)
{
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}

// A BMP file written byte by byte: the 14-byte file header, a 12- or 40-byte header, the palette as given
// and the rows exactly as given (file order, padding included).
inline std::vector<uint8_t> MakeBmp(uint32_t headerSize, int32_t width, int32_t height, uint16_t bits,
                                    const std::vector<Bgr>& palette, const std::vector<uint8_t>& rows,
                                    uint32_t compression = 0)
{
    std::vector<uint8_t> out = {'B', 'M'};
    // Must agree with the palette loop below, which adds a fourth byte unless the header is 12
    // bytes long. Two colours after a 40-byte header take 8 bytes, so the rows start at 14 + 40 +
    // 8 = 62.
    const uint32_t paletteBytes = uint32_t(palette.size()) * (headerSize == 12 ? 3 : 4);
    Le32(out, 14 + headerSize + paletteBytes + uint32_t(rows.size()));
    Le32(out, 0);
    Le32(out, 14 + headerSize + paletteBytes);
    Le32(out, headerSize);
    if (headerSize == 12) {
        // This header has 16-bit sizes, so only the low half survives: a height of -1 is written
        // as 65535.
        Le16(out, uint32_t(width) & 0xFFFF);
        Le16(out, uint32_t(height) & 0xFFFF);
        Le16(out, 1);
        Le16(out, bits);
    } else {
        // Any header size but 12 gets the fields of the 40-byte header, while the offset above
        // counts the size as given. A negative height means rows stored top down in a BMP.
        Le32(out, uint32_t(width));
        Le32(out, uint32_t(height));
        Le16(out, 1);
        Le16(out, bits);
        Le32(out, compression);
        Le32(out, uint32_t(rows.size()));
        Le32(out, 0);
        Le32(out, 0);
        Le32(out, 0);
        Le32(out, 0);
    }
    for (const Bgr& c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        if (headerSize != 12)
            out.push_back(0);
    }
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// The edges come as left, right, top, bottom, so a box from (0, 0) to (10, 20) is passed as 0, 10,
// 0, 20.
inline LayoutRecord MakeRecord(int32_t id, int32_t left, int32_t right, int32_t top, int32_t bottom,
                               const char* className = "View", int32_t parent = -1, const char* args = "")
{
    LayoutRecord record{};
    record.id = id;
    record.left = left;
    record.right = right;
    record.top = top;
    record.bottom = bottom;
    record.className = className;
    record.parent = parent;
    record.hidden = 0;
    record.args = args;
    record.links[0] = -1;
    return record;
}

// A bitmap filled with one 0xAARRGGBB value.
inline std::unique_ptr<Bitmap> Solid(int32_t width, int32_t height, uint32_t pixel)
{
    auto bitmap = std::make_unique<Bitmap>(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, pixel);
    return bitmap;
}

// Answers bitmaps by name, value texts by place, and records resets and name requests.
class FakeOwner : public ViewOwner {
public:
    // Raw pointers that the owner never deletes; the test keeps the bitmaps alive.
    std::map<std::string, Bitmap*> bitmaps;
    std::string valueText;
    std::vector<int> resets;
    std::vector<int> nameRequests;

    Bitmap* FindBitmap(const char* name) override
    {
        std::string key;
        // The name ends at the first byte below 32 taken as signed, so a line end stops it as a
        // zero does, and so do bytes from 0x80 up: "Knob\r\n" finds "Knob".
        for (const char* p = name; static_cast<signed char>(*p) >= 32; ++p)
            key += *p;
        const auto found = bitmaps.find(key);
        return found == bitmaps.end() ? nullptr : found->second;
    }
    void GetValueText(int /*viewId*/, int link, char* buffer, int size) override
    {
        // Other links leave the buffer as the caller filled it. Long text is cut to leave room for
        // the ending zero: "12.5" in 4 bytes becomes "12.".
        if (link == 0 && size > 0)
            std::snprintf(buffer, size_t(size), "%s", valueText.c_str());
    }
    void ResetAll(int viewId) override { resets.push_back(viewId); }
    void GetParameterName(int index, char* buffer, int size) override
    {
        // Logged before the checks, so a negative index or an empty buffer is recorded too.
        nameRequests.push_back(index);
        if (index >= 0 && size > 0)
            std::snprintf(buffer, size_t(size), "Param %d", index);
    }
};

} // namespace zeltest
