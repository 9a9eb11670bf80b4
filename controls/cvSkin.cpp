/*
 * Turns layout arguments into numbers and bitmaps, parameter values into switch states and groups,
 * and pointer positions into presses and drag steps. Pictures pass through a chain: Arg picks the
 * argument, GetImage finds the shared bitmap, MakePiece cuts out the background under the view,
 * Compose or ComposeArt lays the art over a copy, and DrawOwnRect paints the result. The functions
 * keep no state of their own; a caller's last value or pointer position comes in by pointer and is
 * updated in place.
 */
#include "controls/cvSkin.h"

#include "ZEL/Bitmap.h"
#include "ZEL/LayoutRecord.h"
#include "ZEL/View.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"
#include "controls/cvAlphaCanvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace cvSkin {

namespace {

// Leading blanks and a plus sign are taken as strtod would take them; from_chars takes neither.
std::string_view NumberText(const char* argument)
{
    std::string_view text = Piece(argument);
    // Only spaces need skipping: a tab is below 32, so Piece has already ended the text there.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // Drops a single sign: "+12" reads as 12, but "++12" leaves a plus in front and reads as 0.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}

} // namespace

const char* Arg(const char* const* argv, int argc, int i)
{
    // The -1 that ToggleArgumentsFor gives for "none" becomes null here, so callers can pass it on
    // unchecked.
    return argv && i >= 0 && i < argc ? argv[i] : nullptr;
}

std::string_view Piece(const char* argument)
{
    if (!argument)
        return {};
    size_t length = 0;
    // The terminating zero is below a space and ends the loop too. The cast matters where char is
    // signed: without it, bytes from 128 up would be negative and cut the piece short.
    while (static_cast<unsigned char>(argument[length]) >= ' ')
        ++length;
    return {argument, length};
}

int32_t ReadInt(const char* argument)
{
    const std::string_view text = NumberText(argument);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // This error means that digits were found, so the text is not empty and front() is valid.
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    if (error != std::errc())
        return 0;
    // Reading into 64 bits first lets moderate overflows be clamped: "3000000000" gives
    // 2147483647. Longer numbers took the branch above.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

float ReadFloat(const char* argument)
{
    const std::string_view text = NumberText(argument);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    if (error != std::errc())
        return 0.0f;
    return value;
}

int ReadDigit(const char* argument)
{
    // Only the first character counts, so "12" gives 1.
    return argument ? argument[0] - '0' : 0;
}

Bitmap* GetImage(ViewOwner* owner, const char* argument)
{
    return owner && argument ? owner->FindBitmap(argument) : nullptr;
}

Bitmap* FindImage(ViewOwner* owner, const char* const* argv, int argc, int i)
{
    return GetImage(owner, Arg(argv, argc, i));
}

std::unique_ptr<Bitmap> MakePiece(Bitmap* background, const Rect& rect)
{
    auto piece = std::make_unique<Bitmap>(rect.right - rect.left, rect.bottom - rect.top);
    // The rectangle is the source area in the background's own coordinates: a view at left 100,
    // top 40 takes the pixels starting there and puts them at (0, 0) of the piece.
    if (background)
        background->CopyTo(piece.get(), 0, 0, &rect);
    return piece;
}

std::unique_ptr<Bitmap> MakePiece(Bitmap* background, const View& view)
{
    Rect rect;
    view.GetRect(&rect);
    return MakePiece(background, rect);
}

std::unique_ptr<Bitmap> Compose(Bitmap* piece, Bitmap* art, Bitmap* mask)
{
    if (!piece)
        return nullptr;
    auto picture = std::make_unique<Bitmap>(piece->GetWidth(), piece->GetHeight());
    // The piece is copied, not drawn on, so one piece can serve several state pictures, as
    // cvRateLed's does.
    piece->CopyTo(picture.get(), 0, 0, nullptr);
    if (art)
        art->BlendTo(picture.get(), mask, 0, 0, nullptr, true);
    return picture;
}

std::unique_ptr<Bitmap> ComposeArt(Bitmap* piece, Bitmap* art, Bitmap* mask, bool copyWithoutMask)
{
    std::unique_ptr<Bitmap> picture = Compose(piece, art, mask);
    // Compose has left unmasked art out, so it is put in here as a plain copy that hides the piece
    // beneath it.
    if (picture && art && !mask && copyWithoutMask)
        art->CopyTo(picture.get(), 0, 0, nullptr);
    return picture;
}

ToggleArguments ToggleArgumentsFor(int argc)
{
    constexpr int kArgsWithMask = 3;
    constexpr int kArgsWithoutMask = 2;
    if (argc == kArgsWithMask)
        return {0, 1, 2};
    if (argc == kArgsWithoutMask)
        return {0, -1, 1};
    return {argc > 0 ? 0 : -1, -1, -1};
}

float Flipped(float value)
{
    return value == 0.0f ? 1.0f : 0.0f;
}

// The flip comes before the write, because the value reported back during SetValue may replace
// *value; flipping afterwards would undo that. Without an owner *value still flips.
void WriteFlipped(ViewOwner* owner, int viewId, int link, float* value)
{
    *value = Flipped(*value);
    if (owner)
        owner->SetValue(viewId, link, *value);
}

void BuildToggleImages(const View& view, const char* const* argv, int argc, bool artNeedsMask,
                       std::unique_ptr<Bitmap>* lit, std::unique_ptr<Bitmap>* unlit)
{
    ViewOwner* owner = view.GetOwner();
    // The unlit picture must be built first, since the lit one starts as a copy of it.
    const ToggleArguments args = ToggleArgumentsFor(argc);
    *unlit = MakePiece(FindImage(owner, argv, argc, args.background), view);
    *lit = ComposeArt(unlit->get(), FindImage(owner, argv, argc, args.art), FindImage(owner, argv, argc, args.mask),
                      !artNeedsMask);
}

bool InPressBand(const Rect& rect, int32_t x, int32_t y)
{
    constexpr int32_t kBandTopInset = 2;
    constexpr int32_t kBandBottomInset = 3;
    // With top 10 and bottom 30, y from 12 to 27 counts. A rectangle less than 5 high takes no
    // press at all: top 10 and bottom 14 would need y to be at least 12 and at most 11.
    return rect.left <= x && x <= rect.right && rect.top + kBandTopInset <= y && y <= rect.bottom - kBandBottomInset;
}

bool IsIndex(float value, int32_t index)
{
    // No rounding: 1.999 does not match index 2. The conversion is exact for indexes up to
    // 16777216.
    return value == float(index);
}

void See(View& view, int link, float* seen)
{
    ViewOwner* owner = view.GetOwner();
    if (!owner)
        return;
    const float value = owner->GetValueReal(view.GetId(), link);
    if (!(value == *seen))
        view.Invalidate();
    *seen = value;
}

int32_t Trunc(float value)
{
    if (std::isnan(value))
        return 0;
    // Both limits are powers of two that a float holds exactly. The largest int32_t, 2147483647,
    // is not, so the upper test is "at or above 2147483648". Everything between them converts
    // safely: -3.7 gives -3.
    constexpr float kLowest = -2147483648.0f;
    constexpr float kAbove = 2147483648.0f;
    if (value <= kLowest)
        return std::numeric_limits<int32_t>::min();
    if (value >= kAbove)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

bool IsOn(float value)
{
    return !(value == 0.0f);
}

int NearestGroup(float real)
{
    // For example 5.2 gives 3, and -2 or a NaN gives 0.
    return std::clamp(Trunc(real), 0, kGroupCount - 1);
}

int GroupOrNone(float real)
{
    // Compared before the conversion, so no out-of-range value or NaN reaches it.
    if (!(real > -1.0f && real < static_cast<float>(kGroupCount)))
        return kNoGroup;
    // Truncation makes -0.5 group 0 and 3.9 group 3, which is why the lower bound is -1, itself
    // excluded.
    return static_cast<int>(real);
}

void LinkParameterName(const View& view, int link, char* buffer, int size)
{
    const LayoutRecord* record = view.GetRecord();
    ViewOwner* owner = view.GetOwner();
    // The link is checked against both the view's own count and the array's limit before it
    // indexes the record.
    if (!record || !owner || link < 0 || link >= view.GetNumParams() || static_cast<size_t>(link) >= kLayoutMaxLinks)
        return;
    const int32_t index = record->links[static_cast<size_t>(link)];
    if (index == kLayoutLinksEnd)
        return;
    owner->GetParameterName(index, buffer, size);
}

bool PointerInside(const View& view, iGUI* port)
{
    if (!port)
        return false;
    int32_t x = 0;
    int32_t y = 0;
    port->GetMousePos(&x, &y);
    // Asking Contains means that a view which overrides it, as cvRateLed does, also narrows what
    // counts as inside here.
    return view.Contains(x, y);
}

bool PointerMoved(iGUI* port, int32_t* lastX, int32_t* lastY, int32_t* fromX, int32_t* fromY)
{
    if (!port)
        return false;
    int32_t x = 0;
    int32_t y = 0;
    port->GetMousePos(&x, &y);
    if (x == *lastX && y == *lastY)
        return false;
    // The old point has to be handed out before the new one overwrites it below.
    if (fromX)
        *fromX = *lastX;
    if (fromY)
        *fromY = *lastY;
    *lastX = x;
    *lastY = y;
    return true;
}

void WriteGang(ViewOwner* owner, int viewId, float value)
{
    if (!owner)
        return;
    // Link 0, the control's own level, is not written here; that is left to the caller.
    for (int link = kGangFirstOther; link <= kGangLastOther; ++link)
        owner->SetValue(viewId, link, value);
}

float GangMinimum(ViewOwner* owner, int viewId, float own)
{
    float lowest = own;
    if (!owner)
        return lowest;
    // With own 0.8 and the others 0.5, 0.9 and 0.6 the result is 0.5. A NaN among the others is
    // passed over, as it never compares lower.
    for (int link = kGangFirstOther; link <= kGangLastOther; ++link)
        lowest = std::min(lowest, owner->GetValue(viewId, link));
    return lowest;
}

Point OffsetInParent(const View& view)
{
    const View* parent = view.GetParent();
    if (!parent)
        return {};
    Rect own;
    Rect outer;
    view.GetRect(&own);
    parent->GetRect(&outer);
    // Both rectangles must share one coordinate system: a view at left 120 in a parent at left 100
    // gives 20.
    return {own.left - outer.left, own.top - outer.top};
}

Bitmap* ParentBuffer(const View& view)
{
    // The cast gives null both for a missing parent and for a parent of another class.
    auto* canvas = dynamic_cast<cvAlphaCanvas*>(view.GetParent());
    return canvas ? canvas->GetBuffer() : nullptr;
}

void DrawOwnRect(const View& view, iGUI* port, Bitmap* picture)
{
    // With no picture nothing is painted, and the window keeps what it showed.
    if (!port || !picture)
        return;
    Rect rect;
    view.GetRect(&rect);
    port->DrawBitmap(picture, rect, nullptr);
}

} // namespace cvSkin
