// The drawing port of one wx frame: a surface the size of its client area, shown in a child window that
// fills the frame, with the pointer, buttons and modifiers polled from wx and the clipboard kept by wx.
#pragma once

#include "ZEL/Bitmap.h"
#include "ZEL/Clipboard.h"
#include "ZEL/GUI.h"
#include "ZEL/InputSource.h"
#include "ZEL/PortWindow.h"
#include "ZEL/ScreenImage.h"

#include <wx/region.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;
class wxWindow;
typedef struct _cairo_surface cairo_surface_t;

class WxWindowPort : public PortWindow, public InputSource, public Clipboard {
public:
    // What the port has done so far, for tests and benchmarks.
    struct PaintStats {
        uint64_t changes = 0;       // areas of the surface drawn (SurfaceChanged)
        uint64_t refreshes = 0;     // rectangles this port refreshed because they look different
        uint64_t paints = 0;        // paint events
        uint64_t exposes = 0;       // of them, those that ran the paint hook
        uint64_t nanoseconds = 0;   // spent in the paint handler
    };

    // Makes the child window (a top-level frame's paint regions always cover its whole client area, a
    // child's only what was refreshed) and hands its left-button and motion events to `frame`. Must not
    // outlive the frame (a frame keeps it as a member).
    explicit WxWindowPort(wxWindow* frame);
    ~WxWindowPort() override;
    WxWindowPort(const WxWindowPort&) = delete;
    WxWindowPort& operator=(const WxWindowPort&) = delete;

    // The port the views draw through.
    GUI& Port() { return mPort; }
    // The child window the surface is shown in; owned by the frame.
    wxWindow* GetCanvas() const { return mCanvas; }
    // Runs in the paint handler when the window system asks for pixels this port did not refresh itself
    // (uncovered, resized, RepaintAll): the owner repaints its views here. Changes made there are shown by
    // that paint, or by one right after it for what lies outside its region.
    void SetPaintHook(std::function<void()> hook) { mPaintHook = std::move(hook); }
    // A paint of the whole window that runs the paint hook, as an uncovering does.
    void RepaintAll();
    const PaintStats& GetPaintStats() const { return mStats; }

    // PortWindow
    Bitmap* GetSurface() override { return mSurface.get(); }
    // The area's pixels reach the screen image, and the window, only where they look different.
    void SurfaceChanged(const Rect& area) override;

    // InputSource
    bool IsOptionDown() override;
    bool IsShiftDown() override;
    bool IsCommandDown() override;
    bool IsMouseButtonDown() override;
    void GetMousePos(int32_t* x, int32_t* y) override;

    // Clipboard
    int32_t Put(const void* data, uint32_t size, uint32_t flavour) override;
    uint32_t GetSize(uint32_t flavour) override;
    int32_t Get(void* buffer, uint32_t flavour) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void FitSurface();
    // The surface's changed area into the screen image; what looks different is owed to the window.
    void CatchUp();
    // Refreshes what is owed, outside the paint handler.
    void Flush();
    void ScheduleFlush();

    wxWindow* mFrame = nullptr;    // not owned
    wxWindow* mCanvas = nullptr;   // owned by the frame
    std::unique_ptr<Bitmap> mSurface;
    ScreenImage mScreen;
    cairo_surface_t* mScreenSurface = nullptr;   // over mScreen's words
    GUI mPort{this, this, this};
    std::function<void()> mPaintHook;
    bool mPainting = false;
    bool mFlushScheduled = false;
    bool mRepaintAll = false;
    bool mHasPending = false;
    Rect mPending;            // drawn into the surface, not yet compared with the screen image
    wxRegion mOwed;           // looks different on the screen image than in the window
    wxRegion mRequested;      // refreshed by this port and not yet painted
    std::vector<Rect> mChanged;
    PaintStats mStats;
};
