// The drawing and input port that every view operation that draws or reads the mouse is handed.
#pragma once

#include "ZEL/Rect.h"

#include <cstdint>

class Bitmap;

class iGUI {
public:
    virtual ~iGUI() = default;

    virtual bool IsOptionDown() = 0;
    virtual bool IsShiftDown() = 0;
    virtual bool IsCommandDown() = 0;
    virtual bool IsMouseButtonDown() = 0;
    // Window coordinates; the offscreen origin is not applied.
    virtual void GetMousePos(int32_t* x, int32_t* y) = 0;

    // Brackets do not nest: a second BeginDraw inside a bracket does nothing, the first EndDraw ends it.
    virtual void BeginDraw() = 0;
    virtual void EndDraw() = 0;
    // Draws into the bitmap as if it stood at (-dx, -dy) of the window; end with the same arguments.
    virtual void BeginOffscreen(Bitmap* bitmap, int32_t dx, int32_t dy) = 0;
    virtual void EndOffscreen(Bitmap* bitmap, int32_t dx, int32_t dy) = 0;
    // Copies a block of the rectangle's size taken at the offset (null: 0, 0) to the rectangle moved by
    // the origin.
    virtual void DrawBitmap(Bitmap* bitmap, const Rect& rect, const Point* offset) = 0;
    // The outlines and the erase ignore the origin. The frame is the rectangle's outermost pixels.
    virtual void FrameRect(const Rect& rect) = 0;
    virtual void EraseRect(const Rect& rect) = 0;
    // Both end points are drawn.
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;

    virtual int32_t PutClipboard(const void* data, uint32_t size, uint32_t flavour) = 0;
    virtual uint32_t GetClipboardSize(uint32_t flavour) = 0;
    virtual int32_t GetClipboard(void* buffer, uint32_t flavour) = 0;

    virtual void DrawCross(const Rect& rect);
    virtual void DrawHandles(const Rect& rect);
    virtual void FrameRect(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void EraseRect(int32_t x, int32_t y, int32_t width, int32_t height);
};
