// Bitmap fonts: glyph cells of one image in a grid, in character-code order, copied or blended per glyph.
#pragma once

#include <cstdint>

class Bitmap;

constexpr int kFontCodes = 256;
constexpr int kSpaceChar = 32;

class Font {
public:
    // The image is not owned and must outlive the font; it may be null (nothing drawn, every width 0).
    // Proportional fonts measure each glyph on the image once, here.
    Font(Bitmap* glyphs, int firstChar, int cellWidth, int cellHeight, int columns, int rows, bool proportional);
    virtual ~Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    virtual void ScanGlyphWidths(Bitmap* image);
    // Character codes are signed bytes. Each returns the advance: width + 1, 0 outside the font.
    virtual int DrawChar(Bitmap* target, int32_t x, int32_t y, char c);
    virtual void DrawString(Bitmap* target, int32_t x, int32_t y, const char* text);
    virtual int GetStringWidth(const char* text);
    virtual int GetCharWidth(char c);
    // Mixes `on` (ink 255) and `off` (ink 0), 0xRRGGBB, over the target by strength 0..1.
    virtual int DrawCharBlend(Bitmap* target, int32_t x, int32_t y, char c, uint32_t on, uint32_t off,
                              float strength);
    // Negative or NaN strength draws nothing; above 1 draws as 1.
    virtual void DrawStringBlend(Bitmap* target, int32_t x, int32_t y, const char* text, uint32_t on,
                                 uint32_t off, float strength);

    bool IsInside(char c) const;
    // The drawn width of a character's glyph, without the gap column.
    int GlyphWidth(char c) const;

protected:
    // The glyph's cell rectangle cut to its width; false outside the font.
    bool GlyphRect(char c, int32_t* left, int32_t* right, int32_t* top, int32_t* bottom) const;

    Bitmap* mGlyphs = nullptr; // not owned
    int32_t mFirstChar = 0;
    int32_t mCellWidth = 0;
    int32_t mCellHeight = 0;
    int32_t mColumns = 0;
    int32_t mRows = 0;
    bool mProportional = false;
    int8_t mWidths[kFontCodes] = {};
};

// A font whose glyphs are blended into the target through a mask image of the same layout.
class AlphaFont : public Font {
public:
    // Proportional widths are measured on the mask. Neither image is owned.
    AlphaFont(Bitmap* glyphs, Bitmap* mask, int firstChar, int cellWidth, int cellHeight, int columns, int rows,
              bool proportional);

    // Font
    int DrawChar(Bitmap* target, int32_t x, int32_t y, char c) override;

private:
    Bitmap* mMask = nullptr; // not owned
};
