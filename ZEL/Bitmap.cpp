/*
 * Holds 32-bit images in memory, decodes uncompressed BMP data into them, and copies or blends
 * blocks between them. Both block operations take one path: ClipBlock cuts the request down to
 * pixels that exist on both sides, then SafeWalk picks an order that survives overlap within one
 * bitmap. Width, height, bounds, row stride and the pixel vector must agree; Create sets the last
 * three, while its caller has to record the width and height beforehand. Work on the pointer from
 * GetBits ends with Unlock, which does nothing here but is virtual.
 */
#include "ZEL/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kHeaderSizeOffset = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr size_t kCompressionOffset = 30;
// Rows are stored with this alignment so that code walking pixel places sees padding too.
constexpr int32_t kRowAlignPixels = 4;

uint16_t ReadLittle16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t ReadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool IsPaletteDepth(uint32_t bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

// Rounds the bits up to whole bytes, then the bytes up to a multiple of 4, as BMP rows require.
// Five 24-bit pixels take 15 bytes and pad to 16; nine 1-bit pixels take 2 bytes and pad to 4.
size_t PaddedRowBytes(size_t bits, size_t width)
{
    return ((bits * width + 7) / 8 + 3) / 4 * 4;
}

// The clipped block of a copy or blend: source (left, top) to target (x, y), width by height.
struct Block {
    int32_t left, top, x, y, width, height;
};

// Returns false when nothing is left to draw, and *block is then untouched. Source and target
// starts move together, so each pixel keeps its partner: with source left 0 and x = -3, the target
// start becomes 0 and the source start 3.
bool ClipBlock(const Rect& source, int32_t x, int32_t y, int32_t sourceWidth, int32_t sourceHeight,
               int32_t targetWidth, int32_t targetHeight, Block* block)
{
    // A start before 0 moves to 0, and the place it pairs with on the other side moves as far.
    const auto startAtZero = [](int64_t& start, int64_t& paired) {
        if (start < 0) {
            paired -= start;
            start = 0;
        }
    };
    // The sums are done in 64 bits because extreme 32-bit coordinates could overflow. By the time
    // a block is accepted its values lie inside both bitmaps, so narrowing them back loses
    // nothing.
    int64_t l = source.left, r = source.right, t = source.top, b = source.bottom;
    int64_t tx = x, ty = y;
    startAtZero(l, tx);
    startAtZero(t, ty);
    r = std::min<int64_t>(r, sourceWidth);
    b = std::min<int64_t>(b, sourceHeight);
    startAtZero(tx, l);
    startAtZero(ty, t);
    if (r <= l || b <= t)
        return false;
    // Ten columns placed at 95 in a target 100 wide shrink to five. A start beyond the target's
    // edge puts the end before the start, which the emptiness test below catches.
    if (tx + (r - l) > targetWidth)
        r = l + (targetWidth - tx);
    if (ty + (b - t) > targetHeight)
        b = t + (targetHeight - ty);
    if (r <= l || b <= t)
        return false;
    *block = {int32_t(l), int32_t(t), int32_t(tx), int32_t(ty), int32_t(r - l), int32_t(b - t)};
    return true;
}

// Row and column order that reads every source pixel before it is overwritten when both are one bitmap.
struct Walk {
    int32_t firstRow, rowStep, firstColumn, columnStep;
};

// Going backwards is needed when the target block lies later in memory than the source. Moving
// rows 0 to 2 down by one in forward order would overwrite row 1 before it was read; starting at
// row 2 avoids that.
Walk SafeWalk(bool sameBitmap, const Block& block)
{
    const bool backwards = sameBitmap && (block.y > block.top || (block.y == block.top && block.x > block.left));
    if (!backwards)
        return {0, 1, 0, 1};
    return {block.height - 1, -1, block.width - 1, -1};
}

} // namespace

// The size is recorded here because Create does not store it on success. A virtual call in a
// constructor runs Bitmap's own Create, not a derived override.
Bitmap::Bitmap(int32_t width, int32_t height) : mWidth(width), mHeight(height)
{
    Create(width, height);
}

Bitmap::Bitmap(const uint8_t* image, size_t length)
{
    LoadBMP(image, length);
}

uint8_t* Bitmap::GetBits()
{
    return mPixels.empty() ? nullptr : mPixels.data();
}

int32_t Bitmap::GetRowPixels() const
{
    return mRowPixels;
}

bool Bitmap::IsValid() const
{
    return !mPixels.empty();
}

void Bitmap::Create(int32_t width, int32_t height)
{
    const bool refused = width <= 0 || height <= 0 || width >= kMaxBitmapSize || height >= kMaxBitmapSize;
    std::vector<uint8_t> pixels;
    // Rounds the row up to a multiple of 4 pixels: a width of 5 gives 8 places, or 32 bytes per
    // row.
    const int32_t rowPixels = (width + kRowAlignPixels - 1) / kRowAlignPixels * kRowAlignPixels;
    if (!refused) {
        try {
            pixels.resize(size_t(rowPixels) * size_t(height) * kBytesPerPixel);
        } catch (const std::bad_alloc&) {
            pixels.clear();
        }
    }
    if (pixels.empty()) {
        // Without pixels a bitmap is 0 by 0, so nothing that reads its size walks memory it lacks.
        mWidth = 0;
        mHeight = 0;
        mRowPixels = 0;
        mBounds = {};
        mPixels.clear();
        return;
    }
    // The members change only after the allocation has succeeded, so stride and bounds describe
    // the block that is really held.
    mPixels = std::move(pixels);
    mRowPixels = rowPixels;
    mBounds = {0, width, 0, height};
}

void Bitmap::LoadBMP(const uint8_t* image, size_t length)
{
    // Eighteen bytes are the least that hold the header size field, which decides how the rest is
    // read.
    if (IsValid() || !image || length < kHeaderSizeOffset + 4)
        return;
    if (image[0] != 'B' || image[1] != 'M')
        return;
    const uint32_t headerSize = ReadLittle32(image + kHeaderSizeOffset);
    int32_t width = 0;
    int32_t height = 0;
    uint32_t bits = 0;
    size_t paletteEntryBytes = 0;
    if (headerSize == kCoreHeaderBytes) {
        if (length < kFileHeaderBytes + kCoreHeaderBytes)
            return;
        // The 12-byte header has 16-bit sizes. Read as signed, a stored value of 32768 or more
        // turns negative and is refused by the range check below.
        width = int16_t(ReadLittle16(image + 18));
        height = int16_t(ReadLittle16(image + 20));
        bits = ReadLittle16(image + 24);
        paletteEntryBytes = 3;
    } else if (headerSize == kInfoHeaderBytes) {
        if (length < kFileHeaderBytes + kInfoHeaderBytes)
            return;
        width = int32_t(ReadLittle32(image + 18));
        height = int32_t(ReadLittle32(image + 22));
        bits = ReadLittle16(image + 28);
        if (ReadLittle32(image + kCompressionOffset) != 0)
            return;
        paletteEntryBytes = 4;
    } else {
        return;
    }
    if (bits != 24 && !IsPaletteDepth(bits))
        return;
    // A negative height, which BMP uses for rows stored top down, is refused here too, so the loop
    // below may assume bottom-up rows.
    if (width <= 0 || height <= 0 || width >= kMaxBitmapSize || height >= kMaxBitmapSize)
        return;

    const size_t headerEnd = kFileHeaderBytes + headerSize;
    // The palette is counted as full, 2^bits entries. At 8 bits with 4-byte entries that is 1024
    // bytes, so pixels start at 14 + 40 + 1024 = 1078, and no index can point past the palette.
    const size_t paletteBytes = IsPaletteDepth(bits) ? (size_t(1) << bits) * paletteEntryBytes : 0;
    const size_t rowBytes = PaddedRowBytes(bits, size_t(width));
    const size_t pixelStart = headerEnd + paletteBytes;
    // The whole image must be present before anything is allocated.
    if (pixelStart > length || (length - pixelStart) / rowBytes < size_t(height))
        return;

    // Create leaves these two alone on success and zeroes them on failure, so they must be set
    // before the call.
    mWidth = width;
    mHeight = height;
    Create(width, height);
    if (!IsValid())
        return;
    uint8_t* bits32 = GetBits();
    const uint8_t* palette = image + headerEnd;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = image + pixelStart + rowBytes * size_t(row);
        // File rows run bottom up and memory rows top down: file row 0 lands in row height - 1.
        uint8_t* out = bits32 + size_t(height - 1 - row) * size_t(mRowPixels) * kBytesPerPixel;
        for (int32_t x = 0; x < width; ++x, out += kBytesPerPixel) {
            const uint8_t* bgr = nullptr;
            if (bits == 24) {
                bgr = in + size_t(x) * 3;
            } else {
                const uint32_t perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits of its byte. At 2 bits, x = 5 falls
                // in byte 1 with a shift of (3 - 1) * 2 = 4.
                const uint32_t shift = ((perByte - 1) - uint32_t(x) % perByte) * bits;
                const uint32_t index = (in[uint32_t(x) / perByte] >> shift) & ((1u << bits) - 1);
                bgr = palette + index * paletteEntryBytes;
            }
            out[kAlphaByte] = 0;
            // Both file pixels and palette entries are stored blue, green, red, hence the reversed
            // indexes. A fourth palette byte is not used.
            out[kRedByte] = bgr[2];
            out[kGreenByte] = bgr[1];
            out[kBlueByte] = bgr[0];
        }
    }
    Unlock();
}

void Bitmap::CopyTo(Bitmap* target, int32_t x, int32_t y, const Rect* source)
{
    if (!target || !IsValid() || !target->IsValid())
        return;
    Block block;
    if (!ClipBlock(source ? *source : mBounds, x, y, GetWidth(), GetHeight(), target->GetWidth(),
                   target->GetHeight(), &block))
        return;
    const uint8_t* from = GetBits();
    uint8_t* to = target->GetBits();
    const size_t fromStride = size_t(GetRowPixels()) * kBytesPerPixel;
    const size_t toStride = size_t(target->GetRowPixels()) * kBytesPerPixel;
    const Walk walk = SafeWalk(target == this, block);
    for (int32_t n = 0, j = walk.firstRow; n < block.height; ++n, j += walk.rowStep) {
        // memmove copes with overlap inside a row, so only the row order of the walk matters here.
        std::memmove(to + size_t(block.y + j) * toStride + size_t(block.x) * kBytesPerPixel,
                     from + size_t(block.top + j) * fromStride + size_t(block.left) * kBytesPerPixel,
                     size_t(block.width) * kBytesPerPixel);
    }
    Unlock();
    target->Unlock();
}

void Bitmap::BlendTo(Bitmap* target, Bitmap* mask, int32_t x, int32_t y, const Rect* source, bool alpha)
{
    if (!target || !mask || !IsValid() || !target->IsValid() || !mask->IsValid())
        return;
    // Mask pixels are found with the source's coordinates, so a mask of another size could be read
    // out of bounds.
    if (mask->GetWidth() != GetWidth() || mask->GetHeight() != GetHeight())
        return;
    Block block;
    if (!ClipBlock(source ? *source : mBounds, x, y, GetWidth(), GetHeight(), target->GetWidth(),
                   target->GetHeight(), &block))
        return;
    const uint8_t* from = GetBits();
    const uint8_t* weights = mask->GetBits();
    uint8_t* to = target->GetBits();
    const size_t fromStride = size_t(GetRowPixels()) * kBytesPerPixel;
    const size_t maskStride = size_t(mask->GetRowPixels()) * kBytesPerPixel;
    const size_t toStride = size_t(target->GetRowPixels()) * kBytesPerPixel;
    // The mask is read at the same block as the source, so a target that doubles as the mask needs
    // the same care with order.
    const Walk walk = SafeWalk(target == this || target == mask, block);
    for (int32_t n = 0, j = walk.firstRow; n < block.height; ++n, j += walk.rowStep) {
        for (int32_t m = 0, i = walk.firstColumn; m < block.width; ++m, i += walk.columnStep) {
            const size_t sourceAt = size_t(block.left + i) * kBytesPerPixel;
            const uint8_t* s = from + size_t(block.top + j) * fromStride + sourceAt;
            const uint8_t* w = weights + size_t(block.top + j) * maskStride + sourceAt;
            uint8_t* d = to + size_t(block.y + j) * toStride + size_t(block.x + i) * kBytesPerPixel;
            uint8_t out[kBytesPerPixel] = {0, 0, 0, 0};
            for (int c = kRedByte; c <= kBlueByte; ++c) {
                // With s = 200, m = 128 and d = 100, alpha gives (25600 + 12700) >> 8 = 149 and
                // additive (25600 + 25500) >> 8 = 199. Only the additive form can pass 255 and
                // need the cap.
                const uint32_t keep = alpha ? 255u - w[c] : 255u;
                out[c] = uint8_t(std::min(255u, (uint32_t(s[c]) * w[c] + keep * d[c]) >> 8));
            }
            std::memcpy(d, out, kBytesPerPixel);
        }
    }
    Unlock();
    target->Unlock();
    mask->Unlock();
}

void Bitmap::Fill(int value)
{
    if (!IsValid())
        return;
    // memset uses only the low byte of value, so all four bytes of a pixel, alpha included, become
    // equal.
    std::memset(GetBits(), value, size_t(GetHeight()) * size_t(GetRowPixels()) * kBytesPerPixel);
    Unlock();
}

void Bitmap::SetPixel(int32_t x, int32_t y, uint32_t value)
{
    if (!IsValid() || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    uint8_t* p = GetBits() + (size_t(y) * size_t(mRowPixels) + size_t(x)) * kBytesPerPixel;
    p[kAlphaByte] = uint8_t(value >> 24);
    p[kRedByte] = uint8_t(value >> 16);
    p[kGreenByte] = uint8_t(value >> 8);
    p[kBlueByte] = uint8_t(value);
    Unlock();
}

uint32_t Bitmap::GetPixel(int32_t x, int32_t y) const
{
    if (!IsValid() || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return 0;
    // Reads the vector directly because GetBits is not const; no Unlock is needed.
    const uint8_t* p = mPixels.data() + (size_t(y) * size_t(mRowPixels) + size_t(x)) * kBytesPerPixel;
    return (uint32_t(p[kAlphaByte]) << 24) | (uint32_t(p[kRedByte]) << 16) | (uint32_t(p[kGreenByte]) << 8) |
           uint32_t(p[kBlueByte]);
}
