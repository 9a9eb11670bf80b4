/*
 * Draws the skin's images into a map keyed by file name, then moves them out in the order of the
 * archive's name list. The Add functions each draw one family, taking many sizes from the normal
 * layout table so that art fits the rectangles it is shown in. Backgrounds must come before the
 * cut pictures, which are made from the finished normal background. A listed name without a
 * drawing stops the build with an error.
 */
#include "tools/skin/SkinBook.h"

#include "tools/skin/Backgrounds.h"
#include "tools/skin/ControlArt.h"
#include "tools/skin/PixelFont.h"
#include "tools/skin/SkinFonts.h"
#include "tools/skin/SkinLabels.h"
#include "tools/skin/SkinSizes.h"

#include "controls/LayoutTables.h"
#include "controls/SkinImageNames.h"

#include <cerrno>
#include <map>

namespace {

using namespace skin;

using Book = std::map<std::string, SkinImage>;

// Each background is drawn with its own fixed seed.
constexpr uint32_t kNormalSeed = 0x5EED0001u;
constexpr uint32_t kShrinkSeed = 0x5EED0002u;
constexpr uint32_t kAC3Seed = 0x5EED0003u;

// The first image under a name stays: emplace ignores a later one with the same name, so a
// repeated Add neither replaces nor fails.
void Add(Book& book, std::string name, SkinImage image)
{
    book.emplace(std::move(name), std::move(image));
}

// The pair is taken by value, so a caller can hand over a temporary or pass a named pair that it
// goes on using.
void AddPair(Book& book, const char* art, const char* mask, MaskedArt pair)
{
    Add(book, art, std::move(pair.art));
    Add(book, mask, std::move(pair.mask));
}

// A missing record gives an empty box, so art sized from it gets zero width and height instead of
// a null dereference.
Box Size(const LayoutRecord* rec)
{
    return rec ? RectOf(*rec) : Box{};
}

void AddBackgrounds(Book& book)
{
    Add(book, "Background.bmp", DrawBackground(g_NormalLayoutTable, kNormalSeed));
    Add(book, "BackgroundShrink.bmp", DrawBackground(g_ShrinkLayoutTable, kShrinkSeed));
    Add(book, "BackgroundAC3.bmp", DrawBackground(g_AC3LayoutTable, kAC3Seed));
    // The first record of this table sets the size of the whole picture.
    const Box lost = RectOf(g_ConnectionLostLayoutTable[0]);
    Add(book, "ConnectionLost.bmp", DrawConnectionLost(static_cast<int>(lost.w), static_cast<int>(lost.h)));
}

// Pictures copied whole onto the window, so they carry the background they sit on.
void AddCutPictures(Book& book)
{
    // This reference survives the additions below because inserting into a std::map leaves its
    // existing elements in place. The lookup throws if the normal background has not been added
    // yet.
    const SkinImage& background = book.at("Background.bmp");
    // The normal layout must hold a record naming each of these images, since the result of the
    // search is dereferenced directly.
    for (const char* name : {"InUse.bmp", "Lck.bmp"})
        Add(book, name, IndicatorPicture(background, *FindByImage(g_NormalLayoutTable, name), true));
    for (const LayoutRecord& rec : g_NormalLayoutTable)
    {
        if (!IsClass(rec, "cvInputMixTabButton"))
            continue;
        // The tab's own record names its pictures: the first piece for the selected state, the
        // second for the disabled one. Where the second piece is the background itself, no
        // disabled picture is drawn.
        Add(book, std::string(Piece(rec, 0)), TabPicture(background, rec, TabState::Selected));
        if (Piece(rec, 1) != "Background.bmp")
            Add(book, std::string(Piece(rec, 1)), TabPicture(background, rec, TabState::Disabled));
    }
}

void AddCaps(Book& book)
{
    Add(book, "ButtonLitMask.bmp", CapMask());
    // Each lit cap keeps the legend of its resting cap on the background.
    const struct
    {
        const char* name;
        Rgb light;
    } lit[] = {{"Mute.bmp", colour::kLedRed},  {"Solo.bmp", colour::kLedYellow}, {"Dim.bmp", colour::kLedOrange},
               {"Hw.bmp", colour::kLedBlue}, {"Active.bmp", colour::kLedGreen}};
    // The legend is looked up by the image's file name, so renaming an image here also means
    // renaming it in CapLegend's table, or the cap comes out blank.
    for (const auto& cap : lit)
        Add(book, cap.name, CapArt(CapState::Lit, cap.light, CapLegend(cap.name)));
    Add(book, "Enable.bmp", CapArt(CapState::Lit, colour::kLedGreen, {}));
    for (const char* name : {"PushSingle.bmp", "PushDouble1.bmp", "PushDouble2.bmp", "PushSwitch.bmp"})
        Add(book, name, CapArt(CapState::Pressed, colour::kLedWhite, {}));
}

void AddLeds(Book& book)
{
    // One mask is added for the round LEDs, while each selector image brings a mask of its own.
    Add(book, "SampleRateLedMask.bmp", LedMask());
    Add(book, "SampleRateLed.bmp", LedArt(colour::kLedAmber, true));
    Add(book, "TargetSyncLed.bmp", LedArt(colour::kLedAmber, true));
    Add(book, "CurrentSyncLed.bmp", LedArt(colour::kLedGreen, true));
    Add(book, "GrayLed.bmp", LedArt(Hex(0x9098A0), false));
    AddPair(book, "selled1.bmp", "selled1Mask.bmp", SelectorArt(true));
    AddPair(book, "selled2.bmp", "selled2Mask.bmp", SelectorArt(false));
}

// Veils over choices the unit or the rate does not offer; one mask serves each family.
void AddCovers(Book& book)
{
    // Half a cell is the middle of a square cell, passed as both coordinates of the lamp's or
    // cap's centre.
    const double led = kLedCell / 2.0;
    const double cap = kCapCell / 2.0;
    const Box rate = Size(FindByImage(g_NormalLayoutTable, "SampleRateLed.bmp"));
    const Box sync = Size(FindByImage(g_NormalLayoutTable, "TargetSyncLed.bmp"));
    // Width comes from the layout rectangle and height from the fixed LED cell, so widening the
    // control in the table widens its cover as well.
    const MaskedArt rateCover = CoverArt(static_cast<int>(rate.w), kLedCell, led, led, kLedRadius);
    AddPair(book, "LEDCover.bmp", "LEDMask.bmp", rateCover);
    const MaskedArt syncCover = CoverArt(static_cast<int>(sync.w), kLedCell, led, led, kLedRadius);
    Add(book, "SyncLabelMask.bmp", syncCover.mask);
    // The sync covers are copies of one picture under separate names, all sharing
    // SyncLabelMask.bmp.
    for (const char* name : {"SPDIFSyncLabelCover.bmp", "ADAT1SyncLabelCover.bmp", "ADAT2SyncLabelCover.bmp",
                             "WCLKSyncLabelCover.bmp"})
        Add(book, name, syncCover.art);
    const Box xl = Size(FindByClass(g_NormalLayoutTable, "cvIsXLButton"));
    const MaskedArt xlCover = CoverArt(static_cast<int>(xl.w), kCapCell, cap, cap, kCapRadius);
    Add(book, "SLButtonMask.bmp", xlCover.mask);
    for (const char* name : {"Phantom1Cover.bmp", "Phantom2Cover.bmp", "Insert1Cover.bmp", "Insert2Cover.bmp",
                             "ShrinkPhantom1Cover.bmp", "ShrinkPhantom2Cover.bmp", "ShrinkInsert1Cover.bmp",
                             "ShrinkInsert2Cover.bmp"})
        Add(book, name, xlCover.art);
    // These covers are one cap cell square, so they need no layout record.
    const MaskedArt lampCover = CoverArt(kCapCell, kCapCell, cap, cap, kCapRadius);
    AddPair(book, "EnableADAT1Cover.bmp", "EnableADAT1Mask.bmp", lampCover);
    AddPair(book, "EnableADAT2Cover.bmp", "EnableADAT2Mask.bmp", lampCover);
    const Box tray = Size(FindByImage(g_NormalLayoutTable, "FaderCover.bmp"));
    AddPair(book, "FaderCover.bmp", "FaderMask.bmp",
            StripCover(static_cast<int>(tray.w), static_cast<int>(tray.h), "S/PDIF HAS TWO CHANNELS"));
}

void AddMovers(Book& book)
{
    Add(book, "KnobRotation.bmp", KnobStrip());
    Add(book, "KnobMask.bmp", KnobMask());
    AddPair(book, "KnobTrackRotation.bmp", "KnobTrackMask.bmp", TrackStrip(false));
    AddPair(book, "KnobTrackRotation2.bmp", "KnobTrackMask2.bmp", TrackStrip(true));
    AddPair(book, "FaderHandle.bmp", "FaderHandleMask.bmp", FaderHandle());
    AddPair(book, "XFaderHandle.bmp", "XFaderHandleMask.bmp", XFaderHandle());
    // The tray masks take the size of the record that names the handle, which is the control's
    // whole rectangle and not the handle's own size.
    const Box fader = Size(FindByImage(g_NormalLayoutTable, "FaderHandle.bmp"));
    const Box balance = Size(FindByImage(g_NormalLayoutTable, "XFaderHandle.bmp"));
    Add(book, "FaderTrayMask.bmp", TrayMask(static_cast<int>(fader.w), static_cast<int>(fader.h)));
    Add(book, "XFaderTrayMask.bmp", TrayMask(static_cast<int>(balance.w), static_cast<int>(balance.h)));
}

void AddKeysAndFont(Book& book)
{
    // Both keys are drawn at the size of the UnitID.bmp record. The first key's mask is stored as
    // Rubbish.bmp; the second key adds only its art.
    const Box key = Size(FindByImage(g_NormalLayoutTable, "UnitID.bmp"));
    const MaskedArt identify = FlatKeyArt(static_cast<int>(key.w), static_cast<int>(key.h), "IDENTIFY");
    Add(book, "UnitID.bmp", identify.art);
    Add(book, "Rubbish.bmp", identify.mask);
    Add(book, "UnitSwitch.bmp", FlatKeyArt(static_cast<int>(key.w), static_cast<int>(key.h), "SELECT").art);
    Add(book, "font.bmp", FontSheet(colour::kDisplayInk));
    Add(book, "FontMask.bmp", FontSheetMask());
}

} // namespace

// Clears the output first, so a font failure returns ENOENT with an empty list. EINVAL can leave
// the entries that came before the missing name, so use the list only after a return of 0.
int BuildSkinBook(std::vector<SkinEntry>& out)
{
    out.clear();
    if (!LoadFonts())
        return ENOENT;
    Book book;
    AddBackgrounds(book);
    AddCutPictures(book);
    AddCaps(book);
    AddLeds(book);
    AddCovers(book);
    AddMovers(book);
    AddKeysAndFont(book);
    // The name list decides both order and content: a drawing whose name is not listed is dropped.
    // Images are moved out of the map, so each name should be listed once.
    for (const char* name : g_SkinImageNames)
    {
        auto it = book.find(name);
        if (it == book.end())
            return EINVAL;
        out.push_back(SkinEntry{name, std::move(it->second)});
    }
    return 0;
}
