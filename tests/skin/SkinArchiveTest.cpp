/*
 * Holds the skin archive written by the build against the list of image names, the layout tables
 * and the pixel rules of the pictures. The suite loads the archive and decodes its entries into
 * bitmaps once, and the fixture's tests look pictures up by name in that shared map. They go from
 * the archive's contents through picture sizes to the layout records, whose argument text is split
 * into picture names, and then to single pixels of masks, glyphs and knob frames. The last test
 * stands apart from the fixture: it generates the archive again in memory and compares the bytes.
 */
#include "tools/skin/SkinArchive.h"
#include "tools/skin/SkinBook.h"

#include "controls/LayoutTables.h"
#include "ZEL/Bitmap.h"
#include "ZEL/ResourceFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, not an error, so the caller has to check for
// that itself.
std::vector<uint8_t> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Blank lines and lines starting with '#' are skipped. A missing list gives no names, and a loop
// over them would then pass without checking anything; the count of 72 in the first test catches
// that.
std::vector<std::string> ImageNames()
{
    std::ifstream in(CORVANE_IMAGE_NAMES);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    return names;
}

// Splits a record's argument text at newlines and keeps empty pieces, so that later arguments hold
// their positions: "a\n\nb" gives "a", "" and "b". Empty text gives no pieces at all, so index 0
// may not exist.
std::vector<std::string> Pieces(const char* args)
{
    std::vector<std::string> out;
    std::string rest(args);
    if (rest.empty())
        return out;
    for (size_t start = 0;;)
    {
        const size_t end = rest.find('\n', start);
        // For the last piece end is npos; the huge count is clamped by substr to what is left of
        // the text.
        out.push_back(rest.substr(start, end - start));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

// The archive the build made, loaded and decoded once for all tests.
class SkinArchive : public ::testing::Test
{
protected:
    // The archive has to be loaded before the images, which are built from its entries' data. The
    // assertion returns from here if the load fails, before the map is created.
    static void SetUpTestSuite()
    {
        sArchive = new ResourceFile;
        ASSERT_EQ(sArchive->Load(CORVANE_SKIN_ARCHIVE), 0);
        sImages = new std::map<std::string, std::unique_ptr<Bitmap>>;
        for (int i = 0; i < sArchive->GetCount(); ++i)
        {
            // Entries that share a name collapse into one map slot and the later one wins, so
            // duplicates can only be seen in the archive itself.
            const ResourceEntry* e = sArchive->GetEntry(i);
            (*sImages)[e->Name()] = std::make_unique<Bitmap>(e->GetData(), e->GetSize());
        }
    }
    static void TearDownTestSuite()
    {
        // The images go first, while the archive whose data they were built from still exists.
        delete sImages;
        delete sArchive;
    }

    // Looks up with find because operator[] would add a null pointer for an unknown name. Such a
    // name yields one shared default-constructed bitmap, so callers always get a reference.
    static const Bitmap& Image(const std::string& name)
    {
        static Bitmap none;
        auto it = sImages->find(name);
        return it == sImages->end() ? none : *it->second;
    }

    // Static because googletest makes a new fixture object for each test; ordinary members would
    // mean loading the archive every time.
    static ResourceFile* sArchive;
    static std::map<std::string, std::unique_ptr<Bitmap>>* sImages;
};

ResourceFile* SkinArchive::sArchive = nullptr;
std::map<std::string, std::unique_ptr<Bitmap>>* SkinArchive::sImages = nullptr;

// A picture's name and the pixel size it must have. For a strip the width is frames times pitch:
// 29 * 20 = 580 for the knob and 29 * 27 = 783 for its track.
struct Size
{
    const char* name;
    int width;
    int height;
};

// The sizes the controls need: window sizes, 29-frame strips at pitches 20 and 27, the 15-pixel buttons
// and the rectangles the layouts give the pictures that are copied whole.
constexpr Size kSizes[] = {
    {"Background.bmp", 704, 394},       {"BackgroundShrink.bmp", 456, 373}, {"BackgroundAC3.bmp", 405, 344},
    {"ConnectionLost.bmp", 300, 56},    {"KnobRotation.bmp", 580, 19},      {"KnobMask.bmp", 19, 19},
    {"KnobTrackRotation.bmp", 783, 25}, {"KnobTrackMask.bmp", 783, 25},     {"KnobTrackRotation2.bmp", 783, 25},
    {"KnobTrackMask2.bmp", 783, 25},    {"FaderHandle.bmp", 21, 27},        {"FaderHandleMask.bmp", 21, 27},
    {"XFaderHandle.bmp", 11, 15},       {"XFaderHandleMask.bmp", 11, 15},   {"FaderTrayMask.bmp", 21, 128},
    {"XFaderTrayMask.bmp", 112, 15},    {"FaderCover.bmp", 359, 194},       {"FaderMask.bmp", 359, 194},
    {"font.bmp", 140, 35},              {"FontMask.bmp", 140, 35},          {"ButtonLitMask.bmp", 15, 15},
    {"Mute.bmp", 15, 15},               {"Solo.bmp", 15, 15},               {"Dim.bmp", 15, 15},
    {"Active.bmp", 15, 15},             {"Hw.bmp", 15, 15},                 {"Enable.bmp", 15, 15},
    {"PushSingle.bmp", 15, 15},         {"PushDouble1.bmp", 15, 15},        {"PushDouble2.bmp", 15, 15},
    {"PushSwitch.bmp", 15, 15},         {"InUse.bmp", 27, 22},              {"Lck.bmp", 33, 22},
    {"TabAnalogOn.bmp", 13, 52},        {"TabSPDIFOn.bmp", 13, 52},         {"TabSPDIFDisable.bmp", 13, 52},
    {"TabADAT1On.bmp", 13, 46},         {"TabADAT1Disable.bmp", 13, 46},    {"TabADAT2On.bmp", 13, 49},
    {"TabADAT2Disable.bmp", 13, 49},    {"UnitID.bmp", 49, 9},              {"UnitSwitch.bmp", 49, 9},
    {"Rubbish.bmp", 49, 9},             {"selled1.bmp", 13, 21},            {"selled2Mask.bmp", 13, 21},
};

TEST_F(SkinArchive, HoldsEveryNamedImageExactlyOnce)
{
    const std::vector<std::string> names = ImageNames();
    ASSERT_EQ(names.size(), 72u);
    EXPECT_EQ(sArchive->GetCount(), 72);
    for (const std::string& name : names)
    {
        // Counts in the archive and not in the map, which hides duplicates. With 72 distinct names
        // found once each among 72 entries, no room is left for an unlisted picture.
        int found = 0;
        for (int i = 0; i < sArchive->GetCount(); ++i)
            found += std::string(sArchive->GetEntry(i)->Name()) == name;
        EXPECT_EQ(found, 1) << name;
    }
}

TEST_F(SkinArchive, EveryImageDecodes)
{
    for (const std::string& name : ImageNames())
        EXPECT_TRUE(Image(name).IsValid()) << name;
}

TEST_F(SkinArchive, ImagesHaveTheSizesTheControlsNeed)
{
    for (const Size& s : kSizes)
    {
        EXPECT_EQ(Image(s.name).GetWidth(), s.width) << s.name;
        EXPECT_EQ(Image(s.name).GetHeight(), s.height) << s.name;
    }
}

// Both must be valid first, so that two pictures that failed to decode do not pass as a match.
bool SameSize(const Bitmap& a, const Bitmap& b)
{
    return a.IsValid() && b.IsValid() && a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// Argument positions of an art and the mask it is blended through, by class: the blend draws nothing
// unless both have one size.
struct BlendPair
{
    const char* className;
    size_t art;
    size_t mask;
};
// The numbers are zero-based positions in Pieces(rec.args). A class with several arts has a row
// for each, and arts may share a mask: cvRateLed blends both 0 and 1 through 3.
constexpr BlendPair kBlendPairs[] = {
    {"cvButton", 0, 1},       {"cvAlphaButton", 0, 1},  {"cvAlphaButton3", 0, 1}, {"cvInputButton", 0, 1},
    {"cvLinkButton", 0, 1},   {"cvSyncButton", 0, 1},   {"cvPushButton", 0, 1},   {"cvIsXLButton", 0, 1},
    {"cvIsXLButton", 3, 4},   {"cvADATButton", 0, 1},   {"cvADATButton", 3, 4},   {"cvRateLed", 0, 3},
    {"cvRateLed", 1, 3},      {"cvExtLed", 0, 4},       {"cvExtLed", 1, 2},       {"cvExtLed2", 0, 4},
    {"cvExtLed2", 5, 4},      {"cvExtLed2", 1, 2},      {"cvFXLed", 0, 2},        {"cvFXLed", 1, 3},
    {"cvKnob4", 2, 3},        {"cvKnob5", 2, 3},        {"cvHSlider", 0, 1},      {"cvVSlider2", 0, 1},
    {"cvADATTray", 0, 1},     {"cvTextButton", 0, 1},
};

int Width(const LayoutRecord& r) { return r.right - r.left; }
int Height(const LayoutRecord& r) { return r.bottom - r.top; }

// Spans let one loop walk tables of different lengths.
const std::span<const LayoutRecord> kLayouts[] = {g_NormalLayoutTable, g_ShrinkLayoutTable, g_AC3LayoutTable,
                                                  g_ConnectionLostLayoutTable};

TEST_F(SkinArchive, EveryArtHasTheSizeOfTheMaskItIsBlendedThrough)
{
    for (std::span<const LayoutRecord> layout : kLayouts)
        for (const LayoutRecord& rec : layout)
            for (const BlendPair& p : kBlendPairs)
            {
                if (std::string(rec.className) != p.className)
                    continue;
                const std::vector<std::string> args = Pieces(rec.args);
                // Asserted, since the next line indexes by these positions and a shorter argument
                // list would be read past its end. A size mismatch is only expected, so the
                // remaining records are still checked.
                ASSERT_GT(args.size(), std::max(p.art, p.mask)) << rec.id;
                EXPECT_TRUE(SameSize(Image(args[p.art]), Image(args[p.mask])))
                    << rec.className << " " << rec.id << ": " << args[p.art] << " / " << args[p.mask];
            }
}

TEST_F(SkinArchive, ImagesFitTheRectanglesTheyAreDrawnIn)
{
    for (std::span<const LayoutRecord> layout : kLayouts)
        for (const LayoutRecord& rec : layout)
        {
            const std::string cls = rec.className;
            const std::vector<std::string> args = Pieces(rec.args);
            // Every record comes through here, also one without arguments, for which args[0] does
            // not exist.
            const Bitmap& first = args.empty() ? Image("") : Image(args[0]);
            // Record 0 supplies the window's rectangle, so the canvas is measured against that and
            // not against its own record.
            if (cls == "cvCanvas")
            {
                // The background is the whole window.
                EXPECT_EQ(first.GetWidth(), Width(layout[0])) << args[0];
                EXPECT_EQ(first.GetHeight(), Height(layout[0])) << args[0];
            }
            else if (cls == "cvAlphaButton" || cls == "cvAlphaButton3" || cls == "cvLockDisplay" ||
                     cls == "cvADATTray")
            {
                // Blended or copied whole over exactly the view.
                EXPECT_EQ(first.GetWidth(), Width(rec)) << cls << " " << rec.id;
                EXPECT_EQ(first.GetHeight(), Height(rec)) << cls << " " << rec.id;
            }
            else if (cls == "cvInputMixTabButton")
            {
                // Background.bmp is 704 x 394, the size of a window and not of a tab, so a tab
                // that names it is left out of the size check.
                for (size_t k : {0u, 1u})
                    if (args[k] != "Background.bmp")
                    {
                        EXPECT_EQ(Image(args[k]).GetWidth(), Width(rec)) << args[k];
                        EXPECT_EQ(Image(args[k]).GetHeight(), Height(rec)) << args[k];
                    }
            }
            else if (cls == "cvVSlider2")
            {
                // The handle's top runs from row 2 to row 97 and must stay inside the fader.
                EXPECT_LE(first.GetWidth(), Width(rec));
                // A handle 27 rows high, for example, needs a view of at least 27 + 97 = 124 rows.
                EXPECT_LE(first.GetHeight() + 97, Height(rec));
            }
            else if (cls == "cvHSlider")
            {
                EXPECT_LE(first.GetHeight(), Height(rec));
            }
            else if (cls == "cvKnob4" || cls == "cvKnob5")
            {
                // A 27-pixel track frame fills the knob; the 19-pixel knob sits 4 pixels in.
                EXPECT_EQ(Image(args[2]).GetWidth(), 29 * 27);
                EXPECT_LE(Image(args[2]).GetHeight(), Height(rec));
                // Knob frames are 19 pixels wide at a pitch of 20, which leaves one spare column
                // after each frame.
                EXPECT_EQ(Image(args[0]).GetWidth(), 29 * 20);
                EXPECT_EQ(Image(args[1]).GetWidth(), 19);
                EXPECT_EQ(Image(args[0]).GetHeight(), Image(args[1]).GetHeight());
                EXPECT_LE(4 + Image(args[1]).GetHeight(), Height(rec));
            }
        }
}

// Drops the top byte, so that pixels differing only there count as equal.
uint32_t Rgb(const Bitmap& b, int x, int y)
{
    return b.GetPixel(x, y) & 0xFFFFFFu;
}

// Lock displays copy their lit picture whole, without a mask, in all three mixer layouts: its rim must
// match each background there, or the picture shows a seam when it lights.
TEST_F(SkinArchive, LitLockDisplaysMeetEveryBackgroundWithoutASeam)
{
    for (std::span<const LayoutRecord> layout : kLayouts)
    {
        // Relies on record 1 being the canvas, with the background's name as its first argument.
        // Reordering a table would compare the displays with the wrong picture.
        const std::vector<std::string> canvas = Pieces(layout[1].args);
        const Bitmap& background = Image(canvas[0]);
        for (const LayoutRecord& rec : layout)
        {
            if (std::string(rec.className) != "cvLockDisplay")
                continue;
            const Bitmap& lit = Image(Pieces(rec.args)[0]);
            for (int y = 0; y < Height(rec); ++y)
                for (int x = 0; x < Width(rec); ++x)
                {
                    // Only the outermost ring of pixels is compared; the inside is free to differ.
                    // The record's left and top turn a picture position into one on the
                    // background.
                    if (x == 0 || y == 0 || x == Width(rec) - 1 || y == Height(rec) - 1)
                    {
                        ASSERT_EQ(Rgb(lit, x, y), Rgb(background, rec.left + x, rec.top + y))
                            << canvas[0] << " record " << rec.id << " at " << x << "," << y;
                    }
                }
        }
    }
}

TEST_F(SkinArchive, FontSheetsAreBlackWhereverTheMaskIsEmpty)
{
    const Bitmap& glyphs = Image("font.bmp");
    const Bitmap& mask = Image("FontMask.bmp");
    // Equal sizes let the loops use one x and y for both sheets.
    ASSERT_TRUE(SameSize(glyphs, mask));
    for (int y = 0; y < mask.GetHeight(); ++y)
        for (int x = 0; x < mask.GetWidth(); ++x)
        {
            // The rule runs one way: a black glyph pixel under a lit mask passes.
            if (Rgb(mask, x, y) == 0)
            {
                ASSERT_EQ(Rgb(glyphs, x, y), 0u) << x << "," << y;
            }
        }
}

// Ink columns of a cell of the 20 x 5 grid of 7 x 7 cells from character 32.
int Ink(const Bitmap& mask, int c)
{
    // For 'A', 65, the cell is 33: column 13 and row 1, so its pixels start at x 91, y 7. The grid
    // holds characters 32 to 131; others fall outside it.
    const int cell = c - 32;
    int ink = 0;
    // Adds one for each pixel that is not black, so a full cell gives 49.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            ink += Rgb(mask, cell % 20 * 7 + x, cell / 20 * 7 + y) != 0;
    return ink;
}

TEST_F(SkinArchive, EveryPrintableCharacterHasAGlyphAndNothingElseHasInk)
{
    const Bitmap& mask = Image("FontMask.bmp");
    for (int c = 32; c < 132; ++c)
    {
        // The loop covers all 100 cells of the grid. The space and the cells 127 to 131 must stay
        // blank.
        const bool printable = c > 32 && c < 127;
        EXPECT_EQ(Ink(mask, c) > 0, printable) << c;
    }
}

TEST_F(SkinArchive, MasksAreGrey)
{
    for (const char* name : {"ButtonLitMask.bmp", "KnobMask.bmp", "KnobTrackMask.bmp", "FaderHandleMask.bmp",
                             "SampleRateLedMask.bmp", "SLButtonMask.bmp", "FaderMask.bmp", "FontMask.bmp"})
    {
        const Bitmap& m = Image(name);
        for (int y = 0; y < m.GetHeight(); ++y)
            for (int x = 0; x < m.GetWidth(); ++x)
            {
                const uint32_t p = Rgb(m, x, y);
                // The last shift needs no mask because Rgb has already cleared the top byte.
                ASSERT_TRUE((p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == (p >> 16)) << name;
            }
    }
}

// The lit part of a track frame, summed over its mask.
long Light(const Bitmap& mask, int frame)
{
    // Sums only the lowest channel, which in a grey mask equals the other two. Frame 28, the last,
    // covers columns 756 to 782 of the 783.
    long sum = 0;
    for (int y = 0; y < mask.GetHeight(); ++y)
        for (int x = frame * 27; x < frame * 27 + 27; ++x)
            sum += Rgb(mask, x, y) & 0xFF;
    return sum;
}

TEST_F(SkinArchive, TrackLightGrowsWithTheKnobsTravel)
{
    const Bitmap& level = Image("KnobTrackMask.bmp");
    const Bitmap& pan = Image("KnobTrackMask2.bmp");
    for (int f = 1; f < 29; ++f)
        EXPECT_GT(Light(level, f), Light(level, f - 1)) << f;
    // A pan lights from the centre frame outwards.
    for (int f = 15; f < 29; ++f)
    {
        // Frame 14 is the centre. At f = 15 this compares frames 15 and 13 with 14, at f = 28
        // frame 28 with 27 and 0 with 1, so each side must grow outwards without having to mirror
        // the other.
        EXPECT_GT(Light(pan, f), Light(pan, f - 1)) << f;
        EXPECT_GT(Light(pan, 28 - f), Light(pan, 29 - f)) << f;
    }
}

TEST_F(SkinArchive, NeighbouringKnobFramesDiffer)
{
    const Bitmap& strip = Image("KnobRotation.bmp");
    for (int f = 1; f < 29; ++f)
    {
        bool differs = false;
        // Compares the 19 columns of the knob and leaves out the spare one. Both loops end at the
        // first difference, as one pixel is enough.
        for (int y = 0; y < 19 && !differs; ++y)
            for (int x = 0; x < 19 && !differs; ++x)
                differs = Rgb(strip, f * 20 + x, y) != Rgb(strip, (f - 1) * 20 + x, y);
        EXPECT_TRUE(differs) << f;
    }
}

// A plain TEST, so it does not use the loaded archive. The built file comes from another run of
// the generator, so bytes that vary between runs would show up here.
TEST(SkinGenerator, DrawsTheSameBytesOnEveryRun)
{
    std::vector<SkinEntry> book;
    ASSERT_EQ(BuildSkinBook(book), 0);
    const std::vector<uint8_t> again = SkinArchiveBytes(book);
    const std::vector<uint8_t> built = ReadFile(CORVANE_SKIN_ARCHIVE);
    // A missing or unreadable file reads as empty; stopping here tells that apart from differing
    // bytes.
    ASSERT_FALSE(built.empty());
    // Comparing inside EXPECT_TRUE keeps the archive's bytes out of the failure message.
    EXPECT_TRUE(again == built);
}

} // namespace
