// What the skinned controls share: background pieces and compose-once art, reading layout arguments,
// input-group links, availability and ganging, and the alpha-canvas children's place in their strip.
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

// A new bitmap of the rectangle's size holding the background's pixels under the rectangle, so that
// painted back at the rectangle it cannot be told from the window background. Without a background
// the piece is made but left blank.
std::unique_ptr<Bitmap> MakePiece(Bitmap* background, const Rect& rect);
std::unique_ptr<Bitmap> MakePiece(Bitmap* background, const View& view);
// A copy of the piece with the art blended over it at (0, 0) through the art's mask in alpha mode:
// a state picture composed once. Null without a piece; a missing art or mask leaves the plain copy.
std::unique_ptr<Bitmap> Compose(Bitmap* piece, Bitmap* art, Bitmap* mask);

// Float to integer toward zero without undefined behaviour: NaN gives 0, the ends of the range saturate.
int32_t Trunc(float value);
// Switch links are on when not exactly 0; a NaN counts as on.
bool IsOn(float value);

// The group index of parameter 179's real value, truncated toward zero. Values outside the four groups
// are kept to the nearest group, so no control indexes past its per-group state.
int GroupFromReal(float real);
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
