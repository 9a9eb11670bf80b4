// The window behind a drawing port: a surface of its client area's size that the window shows.
#pragma once

#include "ZEL/Rect.h"

class Bitmap;

class PortWindow {
public:
    virtual ~PortWindow() = default;
    // The window's pixels; null while it has none. May change between drawing brackets (a resize).
    virtual Bitmap* GetSurface() = 0;
    // Pixels of the area changed and must reach the screen (clipped to the surface).
    virtual void SurfaceChanged(const Rect& area) = 0;
};
