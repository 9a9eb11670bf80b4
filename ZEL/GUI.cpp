/*
 * Directs drawing to a current port, either the window's surface or an offscreen bitmap, and
 * forwards input and clipboard requests to the objects it was given, with fallback answers when
 * one is null. Begin calls save the current port on a stack and End calls restore it, so they must
 * be paired. Drawing on the window surface also ends in Changed, which tells the window what area
 * to refresh; offscreen drawing is not reported.
 */
#include "ZEL/GUI.h"

#include "ZEL/Bitmap.h"
#include "ZEL/Clipboard.h"
#include "ZEL/InputSource.h"
#include "ZEL/PortWindow.h"

#include <algorithm>
#include <cstdlib>

GUI::GUI(PortWindow* window, InputSource* input, Clipboard* clipboard)
    : mWindow(window), mInput(input), mClipboard(clipboard)
{
}

bool GUI::IsOptionDown()
{
    return mInput && mInput->IsOptionDown();
}

bool GUI::IsShiftDown()
{
    return mInput && mInput->IsShiftDown();
}

bool GUI::IsCommandDown()
{
    return mInput && mInput->IsCommandDown();
}

bool GUI::IsMouseButtonDown()
{
    return mInput && mInput->IsMouseButtonDown();
}

void GUI::GetMousePos(int32_t* x, int32_t* y)
{
    int32_t px = 0;
    int32_t py = 0;
    if (mInput)
        mInput->GetMousePos(&px, &py);
    *x = px;
    *y = py;
}

// The entry starts without an offscreen mark; BeginOffscreen adds one so that its partner can
// recognise it.
void GUI::PushPort()
{
    mPortStack.push_back({mCurrentPort, nullptr});
}

void GUI::PopPort()
{
    if (mPortStack.empty())
        return;
    mCurrentPort = mPortStack.back().port;
    mPortStack.pop_back();
}

void GUI::SetWindowPort()
{
    mCurrentPort = mWindow ? mWindow->GetSurface() : nullptr;
}

// Takes effect only at the outermost level, so a port already in use is not replaced by the
// window.
void GUI::BeginDraw()
{
    if (!mPortStack.empty())
        return;
    PushPort();
    SetWindowPort();
}

void GUI::EndDraw()
{
    if (mPortStack.empty())
        return;
    PopPort();
    mCurrentPort = nullptr;
}

// The origin shifts even for a null bitmap, and EndOffscreen needs the same dx and dy to undo it.
// Passing -40 and -30 makes a bitmap drawn at (40, 30) land at (0, 0).
void GUI::BeginOffscreen(Bitmap* bitmap, int32_t dx, int32_t dy)
{
    mOriginX += dx;
    mOriginY += dy;
    if (!bitmap)
        return;
    // A bitmap without pixels still takes the drawing, to nowhere, so it never lands on the window.
    PushPort();
    mPortStack.back().offscreen = bitmap;
    mCurrentPort = bitmap->IsValid() && bitmap->GetBits() ? bitmap : nullptr;
}

void GUI::EndOffscreen(Bitmap* bitmap, int32_t dx, int32_t dy)
{
    mOriginX -= dx;
    mOriginY -= dy;
    // Pops only the entry that this same bitmap pushed, so an End for a null or different bitmap
    // cannot remove another's port.
    if (!bitmap || mPortStack.empty() || mPortStack.back().offscreen != bitmap)
        return;
    bitmap->Unlock();
    PopPort();
}

void GUI::DrawBitmap(Bitmap* bitmap, const Rect& rect, const Point* offset)
{
    if (!mCurrentPort || !bitmap)
        return;
    const int32_t ox = offset ? offset->x : 0;
    const int32_t oy = offset ? offset->y : 0;
    // The source has the size of rect, so nothing is scaled; offset selects which part shows. A
    // rect 40 wide with offset x = 5 reads columns 5 to 45, the last excluded.
    const Rect source{ox, ox + (rect.right - rect.left), oy, oy + (rect.bottom - rect.top)};
    const int32_t x = rect.left + mOriginX;
    const int32_t y = rect.top + mOriginY;
    bitmap->CopyTo(mCurrentPort, x, y, &source);
    Changed(Rect{x, x + (rect.right - rect.left), y, y + (rect.bottom - rect.top)});
}

void GUI::FrameRect(const Rect& rect)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // Right and bottom are exclusive, so the far edges are drawn at bottom - 1 and right - 1,
    // inside the rectangle.
    FillArea({rect.left, rect.right, rect.top, rect.top + 1}, kPenColour);
    FillArea({rect.left, rect.right, rect.bottom - 1, rect.bottom}, kPenColour);
    FillArea({rect.left, rect.left + 1, rect.top, rect.bottom}, kPenColour);
    FillArea({rect.right - 1, rect.right, rect.top, rect.bottom}, kPenColour);
}

void GUI::EraseRect(const Rect& rect)
{
    FillArea(rect, kBackgroundColour);
}

// Bresenham's algorithm in 64 bits, with dy kept negative so one error term serves all directions.
// Both ends are plotted: (0,0) to (4,2) gives (0,0), (1,1), (2,1), (3,2), (4,2).
void GUI::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!mCurrentPort)
        return;
    const int64_t dx = std::abs(int64_t(x2) - x1);
    const int64_t dy = -std::abs(int64_t(y2) - y1);
    const int32_t sx = x1 < x2 ? 1 : -1;
    const int32_t sy = y1 < y2 ? 1 : -1;
    int64_t error = dx + dy;
    int32_t x = x1;
    int32_t y = y1;
    for (;;) {
        PlotPixel(x, y, kPenColour);
        if (x == x2 && y == y2)
            break;
        // Both tests use the value from before either step, which is what allows a diagonal move.
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    // One is added because the rectangle's right and bottom are exclusive.
    Changed({std::min(x1, x2), std::max(x1, x2) + 1, std::min(y1, y2), std::max(y1, y2) + 1});
}

int32_t GUI::PutClipboard(const void* data, uint32_t size, uint32_t flavour)
{
    return mClipboard ? mClipboard->Put(data, size, flavour) : kClipboardError;
}

uint32_t GUI::GetClipboardSize(uint32_t flavour)
{
    return mClipboard ? mClipboard->GetSize(flavour) : 0;
}

int32_t GUI::GetClipboard(void* buffer, uint32_t flavour)
{
    return mClipboard ? mClipboard->Get(buffer, flavour) : kClipboardNoFlavour;
}

void GUI::FillArea(Rect area, uint32_t rgb)
{
    if (!mCurrentPort || !mCurrentPort->IsValid())
        return;
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, mCurrentPort->GetWidth());
    area.bottom = std::min(area.bottom, mCurrentPort->GetHeight());
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x)
            mCurrentPort->SetPixel(x, y, rgb);
    }
    Changed(area);
}

// Relies on the caller having checked the port; SetPixel drops points outside it.
void GUI::PlotPixel(int32_t x, int32_t y, uint32_t rgb)
{
    mCurrentPort->SetPixel(x, y, rgb);
}

// Callers may pass unclipped areas. They are cut to the surface here, and an empty result is not
// reported.
void GUI::Changed(const Rect& area)
{
    if (!mWindow || !mCurrentPort || mCurrentPort != mWindow->GetSurface())
        return;
    const Rect clipped{std::max(area.left, 0), std::min(area.right, mCurrentPort->GetWidth()),
                       std::max(area.top, 0), std::min(area.bottom, mCurrentPort->GetHeight())};
    if (clipped.right > clipped.left && clipped.bottom > clipped.top)
        mWindow->SurfaceChanged(clipped);
}
