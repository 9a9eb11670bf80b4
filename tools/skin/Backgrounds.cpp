/*
 * Paints the mixer window's resting picture from its layout table and cuts single-control pictures
 * out of it. DrawBackground lays down the metal and screws, then has a Decorator draw the section
 * recesses before it walks the records in table order, so controls land on top of their sections.
 * The class name and artwork names of a record choose its drawing, and its links or the digits in
 * its arguments choose the label. TabPicture and IndicatorPicture copy part of a finished
 * background and redraw one control over it, so the record must belong to that background's
 * layout.
 */
#include "tools/skin/Backgrounds.h"

#include "model/ParameterIds.h"
#include "tools/skin/PixelFont.h"
#include "tools/skin/SkinFonts.h"
#include "tools/skin/SkinLabels.h"
#include "tools/skin/SkinSizes.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace skin {
namespace {

constexpr int kSelectedGroupParameter = Param::kInputMixGroup;
constexpr int kSampleRateParameter = Param::kSampleRate;
constexpr int kSyncSourceParameter = Param::kSyncSource;
// Channel numbers and output pairs are found by subtracting the first id of a run, so the pan ids
// and the output level ids must each stay consecutive and in order.
constexpr int kFirstPanParameter = Param::kInput1MixPan;
constexpr int kFirstOutputLevelParameter = Param::kOutputLevel12;
constexpr int kSpdifBalanceParameter = Param::kBalanceSPDIFOutputs;
// Output pairs count from 0 here, as they do in StripPlate, where the first output level gives 0.
constexpr int kSpdifOutputPair = 4;

const TextStyle kLegend{Face::Bold, 7.0, 0.86, 0.25, Align::Left};
const TextStyle kHeader{Face::Bold, 7.0, 0.9, 1.1, Align::Left};
const TextStyle kScale{Face::Bold, 6.0, 0.86, 0.0, Align::Right};

// One fader position per scale mark: the gain in dB and the normalised level that gives it.
struct ScaleMark
{
    const char* legend;
    double level;
};
// The level is 10 to the power of minus dB over 20: 6 dB down gives 0.5012 and 20 dB down gives
// 0.1. The legends leave out the minus sign, and the last mark is silence, which has no finite dB
// value.
constexpr ScaleMark kFaderScale[] = {
    {"0", 1.0}, {"3", 0.7079}, {"6", 0.5012}, {"10", 0.3162}, {"20", 0.1}, {"\xE2\x88\x9E", 0.0},
};

// The row of a fader's index line at a level: the handle's top plus half its height.
int FaderRow(double level)
{
    // Level 1.0 gives the topmost row and 0.0 lies kFaderTravel below it. Only the travel is
    // truncated to whole pixels, before the fixed offsets are added.
    return static_cast<int>((1.0 - level) * kFaderTravel) + kFaderTop + kFaderHandleHeight / 2;
}

void Legend(cairo_t* cr, double x, double y, std::string_view text, const TextStyle& style, Rgb ink = colour::kInk)
{
    SetColour(cr, ink);
    DrawText(cr, x, y, text, style);
}

TextStyle Aligned(TextStyle style, Align align)
{
    // The style arrives by value, so the shared constants keep their own alignment.
    style.align = align;
    return style;
}

Box Grow(Box b, double left, double top, double right, double bottom)
{
    // The origin moves out by left and top, while the size grows by both sides. A box at 100,50 of
    // 20 by 10, grown by 4, 5, 3, 3, becomes 96,45 of 27 by 18.
    return Box{b.x - left, b.y - top, b.w + left + right, b.h + top + bottom};
}

// Draws every control unlit or unselected, with the states that change at run time left to other
// pictures. It borrows the cairo context, which must outlive it; in DrawBackground the surface is
// declared first.
class Decorator
{
public:
    Decorator(cairo_t* cr, Layout layout) : mCr(cr), mLayout(layout) {}

    void Sections();
    void Record(const LayoutRecord& rec);
    void Logo(const LayoutRecord& rec);

private:
    void Fader(Box r);
    void PanKnob(const LayoutRecord& rec, Box r);
    void LevelKnob(Box r);
    void Cap(Box r, std::string_view legend);
    // The push flag picks the momentary look; without it the button gets an unlit lens.
    void SettingButton(Box r, int parameter, bool push);
    void RateLed(Box r, std::string_view legend);
    void Selector(Box r, int parameter);
    void Balance(Box r, int parameter);
    void UnitDisplay(Box r);
    void StripPlate(const LayoutRecord& canvas);

    cairo_t* mCr;
    // The whole table is kept, not just the current record, because Sections measures groups of
    // records and StripPlate looks up a strip's children.
    Layout mLayout;
};

// Each section is the box around all records that match a test, grown by a margin. A layout
// without such records gives no width, and that section is skipped. This runs before any Record
// call, as a recess drawn later would cover the controls.
void Decorator::Sections()
{
    // The mixer area is found by link and not by class: everything whose first link is the
    // selected group's parameter belongs to it.
    const Box mixer = Bounds(mLayout, [](const LayoutRecord& r) { return LinkOf(r, 0) == kSelectedGroupParameter; });
    if (mixer.w > 0)
        Recess(mCr, Grow(mixer, 3, 6, 8, 6), 5);

    const Box clock = Bounds(mLayout, [](const LayoutRecord& r) {
        return IsClass(r, "cvTray6") || IsClass(r, "cvSyncButton") || IsClass(r, "cvADATButton") ||
               IsClass(r, "cvLockDisplay");
    });
    // The 15 pixels at the top make room for the RATE, SYNC and IN headings, which Record writes 4
    // or 5 pixels above their controls.
    if (clock.w > 0)
        Recess(mCr, Grow(clock, 6, 15, 6, 5), 5);

    const Box unit = Bounds(mLayout, [](const LayoutRecord& r) {
        return IsClass(r, "cvTextButton") || Piece(r, 1) == "Rubbish.bmp";
    });
    if (unit.w > 0)
        UnitDisplay(unit);
}

// The first matching branch wins, so order counts: a cvPushButton with the lit mask becomes a
// setting button before the plain branch would make it a flat key. A class that matches nothing
// draws nothing. The lamp classes take their legend from the last character of the arguments, so
// "3" at the end gives index 3; those arguments must not be empty and must end in a digit.
void Decorator::Record(const LayoutRecord& rec)
{
    const Box r = RectOf(rec);
    const std::string_view art = Piece(rec, 0);
    if (IsClass(rec, "cvVSlider2"))
        Fader(r);
    else if (IsClass(rec, "cvKnob4"))
        PanKnob(rec, r);
    else if (IsClass(rec, "cvKnob5"))
        LevelKnob(r);
    else if (IsClass(rec, "cvAlphaCanvas"))
        StripPlate(rec);
    else if (IsClass(rec, "cvAlphaButton") || IsClass(rec, "cvAlphaButton3") || IsClass(rec, "cvInputButton"))
        Cap(r, CapLegend(art));
    else if (IsClass(rec, "cvLinkButton"))
    {
        // The cap stays blank because the word goes below it.
        Cap(r, {});
        Legend(mCr, r.x + r.w / 2, r.y + r.h + 7, "LINK", Aligned(kScale, Align::Centre), colour::kInkDim);
    }
    else if (IsClass(rec, "cvSyncButton") || IsClass(rec, "cvADATButton"))
        Cap(r, {});
    else if (IsClass(rec, "cvIsXLButton"))
        SettingButton(r, LinkOf(rec, 0), false);
    else if (IsClass(rec, "cvButton") || (IsClass(rec, "cvPushButton") && Piece(rec, 1) == "ButtonLitMask.bmp"))
        SettingButton(r, LinkOf(rec, 0), art != "Enable.bmp");
    else if (IsClass(rec, "cvPushButton"))
        FlatKey(mCr, r, art == "UnitID.bmp" ? "IDENTIFY" : "SELECT", false);
    else if (IsClass(rec, "cvRateLed") || IsClass(rec, "cvExtLed"))
        RateLed(r, RateLegend(rec.args[std::string_view(rec.args).size() - 1] - '0'));
    else if (IsClass(rec, "cvExtLed2"))
        RateLed(r, SyncLegend(rec.args[std::string_view(rec.args).size() - 1] - '0'));
    else if (IsClass(rec, "cvFXLed"))
        Selector(r, LinkOf(rec, 0));
    else if (IsClass(rec, "cvHSlider"))
        Balance(r, LinkOf(rec, 0));
    else if (IsClass(rec, "cvInputMixTabButton"))
        GroupTab(mCr, r, GroupLegend(Piece(rec, 3)[0] - '0'), TabState::Unselected);
    else if (IsClass(rec, "cvLockDisplay"))
        Indicator(mCr, r, art == "InUse.bmp" ? "IN" : "SYNC", art == "InUse.bmp" ? "USE" : "LOCK",
                  colour::kLedGreen, false);
    else if (IsClass(rec, "cvLogoButton"))
        Logo(rec);
    else if (IsClass(rec, "cvTray6"))
        Legend(mCr, r.x - 1, r.y - 5, LinkOf(rec, 0) == kSampleRateParameter ? "RATE" : "SYNC", kHeader,
               colour::kInkDim);
    // The branch above has already drawn the sync button's cap, so its heading needs a test of its
    // own outside the chain.
    if (IsClass(rec, "cvSyncButton"))
        Legend(mCr, r.x + r.w / 2, r.y - 4, "IN", Aligned(kHeader, Align::Centre), colour::kInkDim);
}

// The slot runs between the index rows for full level and silence, with 5 pixels more at each end,
// so the scale marks line up with the handle's index line.
void Decorator::Fader(Box r)
{
    const double cx = r.x + r.w / 2;
    const double top = r.y + FaderRow(1.0);
    const double bottom = r.y + FaderRow(0.0);
    Slot(mCr, Box{cx - 2, top - 5, 4, bottom - top + 10});
    cairo_set_line_width(mCr, 1.0);
    for (const ScaleMark& m : kFaderScale)
    {
        // A line one pixel wide is sharp only when its centre falls on half a pixel.
        const double y = r.y + FaderRow(m.level) + 0.5;
        SetColour(mCr, colour::kInkDim);
        // Each mark is two short ticks at the sides, leaving the middle free for the slot; one
        // stroke draws both.
        cairo_move_to(mCr, r.x + 1, y);
        cairo_line_to(mCr, r.x + 5, y);
        cairo_move_to(mCr, r.x + r.w - 5, y);
        cairo_line_to(mCr, r.x + r.w - 1, y);
        cairo_stroke(mCr);
        Legend(mCr, r.x - 1, y + 2.5, m.legend, kScale, colour::kInkDim);
    }
}

// The number above the knob comes from the second link: the first pan id gives 1 and the one two
// ids later gives 3. L and R sit below the ends of the track.
void Decorator::PanKnob(const LayoutRecord& rec, Box r)
{
    const double cx = r.x + kKnobInset + kKnobSize / 2.0;
    const double cy = r.y + kKnobInset + kKnobSize / 2.0;
    TrackGroove(mCr, cx, cy);
    KnobWell(mCr, cx, cy, kKnobRadius);
    char number[8];
    std::snprintf(number, sizeof number, "%d", LinkOf(rec, 1) - kFirstPanParameter + 1);
    Legend(mCr, cx + 0.5, r.y - 4, number, Aligned(kHeader, Align::Centre));
    Legend(mCr, cx - 12, cy + 13, "L", Aligned(kScale, Align::Centre), colour::kInkDim);
    Legend(mCr, cx + 13, cy + 13, "R", Aligned(kScale, Align::Centre), colour::kInkDim);
}

// It writes no legend itself, because StripPlate names the output pair above the strip that holds
// the knob.
void Decorator::LevelKnob(Box r)
{
    const double cx = r.x + kKnobInset + kKnobSize / 2.0;
    const double cy = r.y + kKnobInset + kKnobSize / 2.0;
    TrackGroove(mCr, cx, cy);
    KnobWell(mCr, cx, cy, kKnobRadius);
}

void Decorator::Cap(Box r, std::string_view legend)
{
    // Dividing by 2.0 keeps the half pixel when the cell's size is odd.
    const double c = kCapCell / 2.0;
    CapWell(mCr, r.x + c, r.y + c, kCapRadius);
    ButtonCap(mCr, r.x + c, r.y + c, kCapRadius, CapState::Off, colour::kLedGreen, legend);
}

void Decorator::SettingButton(Box r, int parameter, bool push)
{
    const double c = kCapCell / 2.0;
    CapWell(mCr, r.x + c, r.y + c, kCapRadius);
    if (push)
    {
        // Momentary keys are bare metal; latching ones have a lens.
        ButtonCap(mCr, r.x + c, r.y + c, kCapRadius, CapState::Off, colour::kLedWhite, {});
        cairo_new_path(mCr);
        // The end angle is just over a full turn, so the circle closes.
        cairo_arc(mCr, r.x + c, r.y + c, kCapRadius * 0.45, 0, 6.2832);
        SetColour(mCr, Hex(0x000000), 0.25);
        cairo_fill(mCr);
    }
    else
    {
        // A second well, one pixel smaller, leaves a rim around the lens.
        CapWell(mCr, r.x + c, r.y + c, kCapRadius - 1);
        Led(mCr, r.x + c, r.y + c, kCapRadius - 1.2, colour::kLedGreen, false);
    }
    Legend(mCr, r.x + kCapCell + 3, r.y + c + 2.5, SettingLegend(parameter), kLegend);
}

void Decorator::RateLed(Box r, std::string_view legend)
{
    const double c = kLedCell / 2.0;
    LedBezel(mCr, r.x + c, r.y + c, kLedRadius);
    Led(mCr, r.x + c, r.y + c, kLedRadius, colour::kLedAmber, false);
    Legend(mCr, r.x + kLedCell + 1, r.y + c + 2.5, legend, kLegend);
}

// The upper lamp's legend is fixed, while the lower one's depends on the parameter. Both are
// right-aligned so that they end 3 pixels short of the lamps.
void Decorator::Selector(Box r, int parameter)
{
    const double cx = r.x + kSelectorWidth / 2.0;
    for (double y : {kSelectorUpperY, kSelectorLowerY})
    {
        LedBezel(mCr, cx, r.y + y, kSelectorRadius);
        Led(mCr, cx, r.y + y, kSelectorRadius, colour::kLedAmber, false);
    }
    const TextStyle right = Aligned(kLegend, Align::Right);
    Legend(mCr, r.x - 3, r.y + kSelectorUpperY + 2.5, "PB 1+2", right, colour::kInkDim);
    Legend(mCr, r.x - 3, r.y + kSelectorLowerY + 2.5, std::string("PB ").append(SourceLegend(parameter)), right,
           colour::kInkDim);
}

void Decorator::Balance(Box r, int parameter)
{
    const double cy = r.y + r.h / 2;
    // These are the handle's centre at either end of its travel, hence the half handle width, so
    // the end marks show where the handle really stops.
    const double left = r.x + kXFaderLeft + kXFaderHandleWidth / 2.0;
    const double right = r.x + r.w - 3 - kXFaderHandleWidth / 2.0;
    Slot(mCr, Box{left - 3, cy - 2, right - left + 6, 4});
    cairo_set_line_width(mCr, 1.0);
    SetColour(mCr, colour::kInkDim);
    // Flooring before adding the half pixel keeps the three ticks sharp even when the middle falls
    // between pixels.
    for (double x : {left, (left + right) / 2, right})
    {
        cairo_move_to(mCr, std::floor(x) + 0.5, r.y - 3);
        cairo_line_to(mCr, std::floor(x) + 0.5, r.y);
        cairo_move_to(mCr, std::floor(x) + 0.5, r.y + r.h);
        cairo_line_to(mCr, std::floor(x) + 0.5, r.y + r.h + 3);
    }
    cairo_stroke(mCr);
    Legend(mCr, r.x + 1, r.y - 5, "INPUT", Aligned(kScale, Align::Left), colour::kInkDim);
    Legend(mCr, r.x + r.w - 1, r.y - 5, "PLAYBACK", kScale, colour::kInkDim);
    // Only the S/PDIF fader gets its output name here; the others get none from this method.
    if (parameter == kSpdifBalanceParameter)
        Legend(mCr, r.x + r.w + 8, cy + 3, OutputLegend(kSpdifOutputPair), kHeader);
}

void Decorator::UnitDisplay(Box r)
{
    const Box bezel = Grow(r, 4, 5, 3, 3);
    Plate(mCr, bezel, 3);
    // The glass has a fixed height of 11 and starts 3 pixels above the controls' box, whatever
    // that box's height.
    const Box glass{r.x - 1, r.y - 3, r.w + 2, 11};
    RoundRect(mCr, glass, 1.5);
    SetColour(mCr, colour::kGlass);
    cairo_fill(mCr);
    cairo_set_line_width(mCr, 1.0);
    // The half-pixel inset keeps the dark outline inside the glass.
    RoundRect(mCr, Box{glass.x + 0.5, glass.y + 0.5, glass.w - 1, glass.h - 1}, 1.5);
    SetColour(mCr, Hex(0x000000), 0.8);
    cairo_stroke(mCr);
    Legend(mCr, bezel.x + 1, bezel.y - 3, "UNIT", kHeader, colour::kInkDim);
}

// The plate is painted when the canvas record is reached, so the strip's controls must come later
// in the table or the plate would cover them. The name is taken from the child level knob: the
// first output level's id gives pair 0. A strip without such a knob gets no name.
void Decorator::StripPlate(const LayoutRecord& canvas)
{
    const Box r = RectOf(canvas);
    Plate(mCr, Grow(r, 3, 3, 3, 3), 5);
    // The strip's level knob names its output pair.
    for (const LayoutRecord& child : mLayout)
        if (child.parent == canvas.id && IsClass(child, "cvKnob5"))
            Legend(mCr, r.x + r.w / 2, r.y - 6, OutputLegend(LinkOf(child, 0) - kFirstOutputLevelParameter),
                   Aligned(kHeader, Align::Centre));
}

void Decorator::Logo(const LayoutRecord& rec)
{
    const Box r = RectOf(rec);
    const double cx = r.x + r.w / 2;
    const double cy = r.y + r.h / 2;
    // The mark fits the shorter side with 2 pixels to spare.
    const double rad = std::min(r.w, r.h) / 2 - 2;
    MakersMark(mCr, cx, cy, rad);
    Legend(mCr, r.x + r.w + 5, cy + 1, "CORVANE", TextStyle{Face::Bold, 12, 0.95, 1.6, Align::Left});
    Legend(mCr, r.x + r.w + 6, cy + 10, "DECK CONTROL", TextStyle{Face::Bold, 6.5, 0.9, 1.2, Align::Left},
           colour::kAccent);
}

void Screws(cairo_t* cr, int width, int height)
{
    constexpr double kInset = 7;
    for (double x : {kInset, width - kInset})
        for (double y : {kInset, height - kInset})
            Screw(cr, x, y);
}

} // namespace

SkinImage DrawBackground(Layout layout, uint32_t seed)
{
    // The first record stands for the whole window and sets the picture's size, so the table must
    // not be empty.
    const Box whole = RectOf(layout[0]);
    Surface s(static_cast<int>(whole.w), static_cast<int>(whole.h));
    BrushedPanel(s, colour::kPanel, seed);
    Screws(s.Cr(), s.Width(), s.Height());
    Decorator d(s.Cr(), layout);
    d.Sections();
    for (const LayoutRecord& rec : layout)
        d.Record(rec);
    return s.ToImage();
}

SkinImage DrawConnectionLost(int width, int height)
{
    Surface s(width, height);
    cairo_t* cr = s.Cr();
    // The seed is fixed, so the arguments to the metal finish differ between calls only through
    // the picture's size.
    BrushedPanel(s, colour::kPanel, 0xC0FFEEu);
    // Subtracting 16.0 makes the sizes doubles; a plain int variable inside the braces would be a
    // narrowing error.
    const Box glass{8, 8, width - 16.0, height - 16.0};
    Recess(cr, glass, 4, 0.9);
    const double ledX = glass.x + 16;
    const double ledY = glass.y + glass.h / 2;
    LedBezel(cr, ledX, ledY, 4.5);
    Led(cr, ledX, ledY, 4.5, colour::kLedRed, true);
    Legend(cr, ledX + 14, ledY - 1, "FIREWIRE CONNECTION LOST", TextStyle{Face::Bold, 10, 0.9, 0.6, Align::Left});
    Legend(cr, ledX + 14, ledY + 10, "Waiting for a Corvane Deck to be connected", TextStyle{Face::Regular, 7.5, 0.95, 0.1, Align::Left},
           colour::kInkDim);
    return s.ToImage();
}

SkinImage TabPicture(const SkinImage& background, const LayoutRecord& tab, TabState state)
{
    const Box r = RectOf(tab);
    Surface s(static_cast<int>(r.w), static_cast<int>(r.h));
    // The negative offset brings the tab's corner to 0,0: for a tab at 40,120 the background is
    // placed at -40,-120. The metal around the rounded corners thus matches the window.
    s.Put(background, -tab.left, -tab.top);
    GroupTab(s.Cr(), Box{0, 0, r.w, r.h}, GroupLegend(Piece(tab, 3)[0] - '0'), state);
    return s.ToImage();
}

SkinImage IndicatorPicture(const SkinImage& background, const LayoutRecord& display, bool lit)
{
    const Box r = RectOf(display);
    Surface s(static_cast<int>(r.w), static_cast<int>(r.h));
    s.Put(background, -display.left, -display.top);
    // Lit, the in-use display is amber and the lock display green. Record passes green for both,
    // which makes no difference there because an unlit Indicator ignores the light colour.
    const bool inUse = Piece(display, 0) == "InUse.bmp";
    Indicator(s.Cr(), Box{0, 0, r.w, r.h}, inUse ? "IN" : "SYNC", inUse ? "USE" : "LOCK",
              inUse ? colour::kLedAmber : colour::kLedGreen, lit);
    return s.ToImage();
}

} // namespace skin
