// The drawing port of one wx window: a surface the size of its client area, shown by the paint handler,
// with the pointer, buttons and modifiers polled from wx and the clipboard kept by wx.
#pragma once

#include "ZEL/Bitmap.h"
#include "ZEL/Clipboard.h"
#include "ZEL/GUI.h"
#include "ZEL/InputSource.h"
#include "ZEL/PortWindow.h"

#include <functional>
#include <memory>

class wxPaintEvent;
class wxSizeEvent;
class wxWindow;

class WxWindowPort : public PortWindow, public InputSource, public Clipboard {
public:
    // Binds the window's paint and size events; must not outlive the window (a frame keeps it as a member).
    explicit WxWindowPort(wxWindow* window);
    ~WxWindowPort() override;
    WxWindowPort(const WxWindowPort&) = delete;
    WxWindowPort& operator=(const WxWindowPort&) = delete;

    // The port the views draw through.
    GUI& Port() { return mPort; }
    // Runs in the paint handler before the surface is shown: the owner repaints its views here. Changes made
    // there are shown by this paint only, so it never asks for another one.
    void SetPaintHook(std::function<void()> hook) { mPaintHook = std::move(hook); }

    // PortWindow
    Bitmap* GetSurface() override { return mSurface.get(); }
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
    void FitSurface();

    wxWindow* mWindow = nullptr; // not owned
    std::unique_ptr<Bitmap> mSurface;
    GUI mPort{this, this, this};
    std::function<void()> mPaintHook;
    bool mPainting = false;
};
