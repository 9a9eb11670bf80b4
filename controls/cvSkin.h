// What the skinned controls share: reading layout arguments, background pieces and compose-once art,
// the toggle and selector-LED conventions, the input-group rules, ganging, drag steps, and the
// alpha-canvas children's place in their strip.
#pragma once

#include "ZEL/Rect.h"

#include <cstdint>
#include <memory>
#include <string_view>

class Bitmap;
class View;
class ViewOwner;
class iGUI;

namespace cvSkin {

// Link 0 of every input-mixer control: parameter 179, the selected input group (0 to 3).
inline constexpr int kGroupLink = 0;
inline constexpr int kGroupCount = 4;

// Gang of the four output strips: link 0 is the strip's own parameter, links 1 to 3 the other strips',
// link 4 the gang switch.
inline constexpr int kGangFirstOther = 1;
inline constexpr int kGangLastOther = 3;
inline constexpr int kGangLink = 4;

// Argument i, or null outside the list: the layouts always give every argument, a shorter list reads the
// missing ones as absent.
const char* Arg(const char* const* argv, int argc, int i);

// The piece of an argument up to its first byte below 32; empty for null.
std::string_view Piece(const char* argument);

// Decimal text read up to the first character that cannot belong to the number, whatever the process
// locale; 0 when the piece starts with no number. Integers out of range saturate.
int32_t ReadInt(const char* argument);
float ReadFloat(const char* argument);
// A one-digit index: the piece's first character minus '0', unchecked, as the layouts expect.
int ReadDigit(const char* argument);

// The shared image of an archive entry named by an argument; null when missing. Not owned.
Bitmap* GetImage(ViewOwner* owner, const char* argument);
// The shared image named by argument i; null when the argument is missing or names no entry.
Bitmap* FindImage(ViewOwner* owner, const char* const* argv, int argc, int i);

// A new bitmap of the rectangle's size holding the background's pixels under the rectangle, so that
// painted back at the rectangle it cannot be told from the window background. Without a background
// the piece is made but left blank.
std::unique_ptr<Bitmap> MakePiece(Bitmap* background, const Rect& rect);
std::unique_ptr<Bitmap> MakePiece(Bitmap* background, const View& view);
// A copy of the piece with the art blended over it at (0, 0) through the art's mask in alpha mode:
// a state picture composed once. Null without a piece; a missing art or mask leaves the plain copy.
std::unique_ptr<Bitmap> Compose(Bitmap* piece, Bitmap* art, Bitmap* mask);

// The piece with the art over it: through the mask; without one, copied over when `copyWithoutMask`,
// else left out.
std::unique_ptr<Bitmap> ComposeArt(Bitmap* piece, Bitmap* art, Bitmap* mask, bool copyWithoutMask);

// Toggles. Which layout arguments name the art, its mask and the window background; -1 where there is none.
struct ToggleArguments {
    int art = -1;
    int mask = -1;
    int background = -1;
};
// Three pieces: art, mask, background; two: art, background; any other count: art alone (none at all
// without a piece).
ToggleArguments ToggleArgumentsFor(int argc);
// 0 becomes 1; anything else, NaN included, becomes 0.
float Flipped(float value);
// Flips *value and writes it to the link, which reports the stored value back during the write.
void WriteFlipped(ViewOwner* owner, int viewId, int link, float* value);
// Builds the unlit picture (the background piece) and the lit one (the piece with the art over it) of a
// toggle's size. Without a mask the art is copied over the piece, unless `artNeedsMask`.
void BuildToggleImages(const View& view, const char* const* argv, int argc, bool artNeedsMask,
                       std::unique_ptr<Bitmap>* lit, std::unique_ptr<Bitmap>* unlit);

// Selector LEDs. Presses count only between two rows below the top and three above the bottom, edges
// included: neighbouring LEDs overlap by a row or two, and those rows belong to none of them.
bool InPressBand(const Rect& rect, int32_t x, int32_t y);
// Exactly the index as a float; a NaN equals nothing.
bool IsIndex(float value, int32_t index);
// Reads link k's real value into `seen`, marking the view dirty when it differs (a NaN always does).
void See(View& view, int link, float* seen);
// Availability and enable links are on above 0; a NaN is off.
inline bool IsAvailable(float real)
{
    return real > 0.0f;
}

// Float to integer toward zero without undefined behaviour: NaN gives 0, the ends of the range saturate.
int32_t Trunc(float value);
// Switch links are on when not exactly 0; a NaN counts as on.
bool IsOn(float value);

// The two rules for parameter 179's real value, truncated toward zero, when it lies outside the four
// groups. The fader and the pan knob keep to the nearest group, so they never index past their per-group
// state; the solo, mute and link buttons follow no group (kNoGroup, NaN included), so they act on nothing.
inline constexpr int kNoGroup = -1;
int NearestGroup(float real);
int GroupOrNone(float real);
// The link of a per-group function: stride n + offset (pan knob 2n + 1, fader 3n + 1, buttons n + 1).
constexpr int GroupLink(int group, int stride, int offset)
{
    return stride * group + offset;
}

// The name of the parameter that link k of the view is bound to; the buffer is left as it was for a link
// the view does not have.
void LinkParameterName(const View& view, int link, char* buffer, int size);

// True when the pointer now lies inside the view's rectangle, all four edges included: where a release
// makes a button act.
bool PointerInside(const View& view, iGUI* port);

// The start of a drag step: reads the pointer and, when it has left (*lastX, *lastY), makes it the last
// point and returns true with the old one in (*fromX, *fromY). No port or no move: no step.
bool PointerMoved(iGUI* port, int32_t* lastX, int32_t* lastY, int32_t* fromX = nullptr, int32_t* fromY = nullptr);

// Writes value to links 1, 2 and 3 of a ganged control, in that order.
void WriteGang(ViewOwner* owner, int viewId, float value);
// The lowest of own and the normalised values of links 1 to 3.
float GangMinimum(ViewOwner* owner, int viewId, float own);

// The view's left-top corner relative to its parent's; (0, 0) without a parent.
Point OffsetInParent(const View& view);
// The compositing buffer of the cvAlphaCanvas the view lies in; null when the parent is none, or has no
// buffer.
Bitmap* ParentBuffer(const View& view);

// Puts a composed picture on the window at the view's own rectangle in one copy.
void DrawOwnRect(const View& view, iGUI* port, Bitmap* picture);

} // namespace cvSkin
