/*
 * Composes crosses, handles and the x/y/width/height overloads from the port's virtual rectangle
 * and line calls, so a port need not draw them itself.
 */
#include "ZEL/iGUI.h"

namespace {

constexpr int32_t kHandleSize = 10;

} // namespace

void iGUI::DrawCross(const Rect& rect)
{
    EraseRect(rect);
    FrameRect(rect);
    // Right and bottom are exclusive but DrawLine includes both ends: edges 0 and 10 give pixels 0
    // to 9.
    DrawLine(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
    DrawLine(rect.left, rect.bottom - 1, rect.right - 1, rect.top);
}

void iGUI::DrawHandles(const Rect& rect)
{
    EraseRect(rect);
    FrameRect(rect);
    const int32_t l = rect.left;
    const int32_t t = rect.top;
    const int32_t r = rect.right - kHandleSize;
    const int32_t b = rect.bottom - kHandleSize;
    // Edges 0 and 100 give 50 - 5 = 45, centring the handle.
    const int32_t mx = (rect.left + rect.right) / 2 - kHandleSize / 2;
    const int32_t my = (rect.top + rect.bottom) / 2 - kHandleSize / 2;
    const Point corners[] = {{l, t}, {r, t}, {l, b}, {r, b}, {l, my}, {r, my}, {mx, t}, {mx, b}};
    for (const Point& corner : corners)
        FrameRect(corner.x, corner.y, kHandleSize, kHandleSize);
}

void iGUI::FrameRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Rect takes left, right, top, bottom.
    FrameRect(Rect{x, x + width, y, y + height});
}

void iGUI::EraseRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    EraseRect(Rect{x, x + width, y, y + height});
}
