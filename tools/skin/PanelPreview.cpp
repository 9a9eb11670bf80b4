#include "tools/skin/PanelPreview.h"

#include "tools/skin/PixelFont.h"
#include "tools/skin/SkinSizes.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace skin;

// Returns a pointer into the book, good only while the vector is left unchanged, or null when no
// entry has exactly this name.
const SkinImage* Find(const std::vector<SkinEntry>& book, std::string_view name)
{
    for (const SkinEntry& e : book)
        if (e.name == name)
            return &e.image;
    return nullptr;
}

// The views' alpha blend: each channel weighted by the mask and divided by 256.
void Blend(SkinImage& target, const SkinImage& src, const SkinImage& mask, int x, int y, int sx = 0, int sy = 0,
           int w = -1, int h = -1, int clipRight = 1 << 20, int clipBottom = 1 << 20)
{
    // A negative size means the whole source. Only target coordinates are checked below, so the
    // block starting at (sx, sy) must lie inside both src and mask.
    if (w < 0)
        w = src.Width();
    if (h < 0)
        h = src.Height();
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
        {
            const int tx = x + i, ty = y + j;
            if (tx < 0 || ty < 0 || tx >= target.Width() || ty >= target.Height() || tx >= clipRight ||
                ty >= clipBottom)
                continue;
            const uint32_t s = src.Pixel(sx + i, sy + j), m = mask.Pixel(sx + i, sy + j), d = target.Pixel(tx, ty);
            uint32_t out = 0;
            for (int shift : {16, 8, 0})
            {
                const uint32_t sc = (s >> shift) & 0xFF, mc = (m >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                // Dividing by 256 darkens slightly: 255 under a full mask gives 65025 / 256 = 254,
                // and a target value of 200 under a zero mask becomes 199.
                out |= std::min<uint32_t>(255, (sc * mc + (255 - mc) * dc) / 256) << shift;
            }
            target.SetPixel(tx, ty, out);
        }
}

// Maps a value from 0 to 1 onto frames 0 to 28 through an angle from -135 to 135 degrees. Frame 14
// is the centre, 13 and 15 fill the first ten degrees on either side, and after that each ten
// degrees is one frame. A value of 0.25 gives -67.5 degrees, so 12 - 5 = frame 7.
int FrameOf(double v)
{
    const double a = 270.0 * v + 45.0 - 180.0;
    int f = std::abs(a) < 2.5 ? 14 : std::abs(a) < 10 ? (a >= 0 ? 15 : 13)
            : a > 0 ? 16 + static_cast<int>((a - 10) / 10)
                    : 12 - static_cast<int>((-10 - a) / 10);
    return std::clamp(f, 0, 28);
}

// Keeps references to the book and the panel, so both must outlive it.
class Composer
{
public:
    Composer(const std::vector<SkinEntry>& book, SkinImage& panel, int variant)
        : mBook(book), mPanel(panel), mVariant(variant)
    {
    }

    // Draws nothing when either image is absent from the book. The record's right and bottom edges
    // clip art that is larger than its rectangle.
    void Lit(const LayoutRecord& r, std::string_view art, std::string_view mask)
    {
        const SkinImage* a = Find(mBook, art);
        const SkinImage* m = Find(mBook, mask);
        if (a && m)
            Blend(mPanel, *a, *m, r.left, r.top, 0, 0, -1, -1, r.right, r.bottom);
    }

    void Copy(const LayoutRecord& r, std::string_view art)
    {
        // The crop has exactly the record's size: larger art is cut, and smaller art is padded
        // with black.
        if (const SkinImage* a = Find(mBook, art))
            mPanel.Paste(a->Crop(0, 0, r.right - r.left, r.bottom - r.top), r.left, r.top);
    }

    // The track goes down first and the cap over it, both at the same frame. Blend applies one
    // source offset to art and mask alike, so the cap's frame is cropped out first: its mask is
    // read from its own origin, not by frame.
    void Knob(const LayoutRecord& r, double v, bool pan)
    {
        const int f = FrameOf(v);
        const SkinImage* track = Find(mBook, pan ? "KnobTrackRotation2.bmp" : "KnobTrackRotation.bmp");
        const SkinImage* trackMask = Find(mBook, pan ? "KnobTrackMask2.bmp" : "KnobTrackMask.bmp");
        Blend(mPanel, *track, *trackMask, r.left, r.top, f * kTrackPitch, 0, kTrackPitch, kTrackHeight);
        const SkinImage* knob = Find(mBook, "KnobRotation.bmp");
        const SkinImage frame = knob->Crop(f * kKnobPitch, 0, kKnobSize, kKnobSize);
        Blend(mPanel, frame, *Find(mBook, "KnobMask.bmp"), r.left + kKnobInset, r.top + kKnobInset);
    }

    void Record(const LayoutRecord& r)
    {
        // One id in three is on, and the variant shifts which: id 6 in variant 0, id 5 in variant
        // 1.
        const bool on = (r.id + mVariant) % 3 == 0;
        // Only the fraction is kept: id 10 in variant 1 gives 1.3 + 0.31 = 1.61, so 0.61.
        const double v = std::fmod(0.13 * r.id + 0.31 * mVariant, 1.0);
        const std::string_view cls = r.className;
        const std::string_view art = Piece(r, 0);
        const std::string_view last = r.args[0] ? std::string_view(r.args).substr(std::string_view(r.args).size() - 1)
                                                : std::string_view{};
        // The first matching branch wins. Some tests include the state, so a button that is off
        // matches nothing and leaves the background showing. A vertical handle rises with v: 1
        // puts it at kFaderTop, 0 a full kFaderTravel lower.
        if (cls == "cvKnob4" || cls == "cvKnob5")
            Knob(r, v, cls == "cvKnob4");
        else if (cls == "cvVSlider2")
            Blend(mPanel, *Find(mBook, "FaderHandle.bmp"), *Find(mBook, "FaderHandleMask.bmp"), r.left,
                  r.top + static_cast<int>((1 - v) * kFaderTravel) + kFaderTop);
        else if (cls == "cvHSlider")
            Blend(mPanel, *Find(mBook, "XFaderHandle.bmp"), *Find(mBook, "XFaderHandleMask.bmp"),
                  r.left + static_cast<int>((r.right - r.left - kXFaderHandleWidth - 3) * v) + kXFaderLeft, r.top);
        else if ((cls == "cvAlphaButton" || cls == "cvAlphaButton3" || cls == "cvInputButton" || cls == "cvButton" ||
                  cls == "cvLinkButton" || cls == "cvSyncButton") && on)
            Lit(r, art, Piece(r, 1));
        else if (cls == "cvIsXLButton" || cls == "cvADATButton")
            mVariant == 1 ? Lit(r, Piece(r, 3), Piece(r, 4)) : on ? Lit(r, art, Piece(r, 1)) : void();
        else if (cls == "cvPushButton" && on && mVariant == 2)
            Lit(r, art, Piece(r, 1));
        else if (cls == "cvRateLed" && last == "3")
            Lit(r, art, Piece(r, 3));
        else if (cls == "cvExtLed" && mVariant == 1)
            Lit(r, Piece(r, 1), Piece(r, 2));
        else if (cls == "cvExtLed2")
        {
            if (last == "3")
                Lit(r, Piece(r, 5), Piece(r, 4));
            else if (last == "0")
                Lit(r, art, Piece(r, 4));
            else if (mVariant == 1 && last != "2")
                Lit(r, Piece(r, 1), Piece(r, 2));
        }
        else if (cls == "cvFXLed")
            on ? Lit(r, art, Piece(r, 2)) : Lit(r, Piece(r, 1), Piece(r, 3));
        else if (cls == "cvLockDisplay" && (mVariant == 0 || art == "Lck.bmp"))
            Copy(r, art);
        else if (cls == "cvInputMixTabButton")
        {
            // The fourth piece starts with the tab's digit. Variant 1 shows tab 1 selected, the
            // others tab 0.
            const int tab = Piece(r, 3)[0] - '0';
            if (tab == (mVariant == 1 ? 1 : 0))
                Copy(r, art);
            else if (tab == 3 && mVariant == 2)
                Copy(r, Piece(r, 1));
        }
        else if (cls == "cvTextButton")
            UnitName(r);
    }

    void UnitName(const LayoutRecord& r)
    {
        const SkinImage* glyphs = Find(mBook, "font.bmp");
        const SkinImage* mask = Find(mBook, "FontMask.bmp");
        int x = r.left;
        for (char c : std::string_view(mVariant == 1 ? "dummy text" : "STUDIO A DECK XL"))
        {
            // 'A' is 65, so cell 33: column 13 of row 1, with its corner at (91, 7).
            const int cell = c - kFontFirstChar;
            const int left = cell % kFontColumns * kFontCell, top = cell / kFontColumns * kFontCell;
            int width = 0;
            // The width is the rightmost inked mask column plus one, so glyphs are set
            // proportionally.
            for (int i = 0; i < kFontCell; ++i)
                for (int j = 0; j < kFontCell; ++j)
                    if (mask->Pixel(left + i, top + j))
                        width = i + 1;
            if (c == ' ')
                width = kFontCell - 2;
            Blend(mPanel, *glyphs, *mask, x, r.top, left, top, width, kFontCell, r.right, r.bottom);
            x += width + 1;
        }
    }

private:
    const std::vector<SkinEntry>& mBook;
    SkinImage& mPanel;
    int mVariant;
};

} // namespace

SkinImage ComposePanel(Layout layout, const std::vector<SkinEntry>& book, int variant)
{
    // The second record names the background, so the layout needs at least two records and the
    // book must hold that image. Painting happens on a copy.
    SkinImage panel = *Find(book, Piece(layout[1], 0));
    Composer c(book, panel, variant);
    for (const LayoutRecord& r : layout)
        c.Record(r);
    // A covered tray lays its cover over its children once they have drawn.
    for (const LayoutRecord& r : layout)
        if (IsClass(r, "cvADATTray") && variant == 1)
            c.Lit(r, Piece(r, 0), Piece(r, 1));
    return panel;
}
