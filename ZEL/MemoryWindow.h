// A window without a display: a surface bitmap, input set by the caller, a clipboard in memory.
// Headless rendering and tests use it where a real window would stand.
#pragma once

#include "ZEL/Bitmap.h"
#include "ZEL/Clipboard.h"
#include "ZEL/InputSource.h"
#include "ZEL/PortWindow.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class PluginGUI;

class MemoryWindow : public PortWindow, public InputSource, public Clipboard {
public:
    MemoryWindow(int32_t width, int32_t height);

    Bitmap& Surface() { return mSurface; }
    void SetMouse(int32_t x, int32_t y) { mMouseX = x; mMouseY = y; }
    void SetButton(bool down) { mButton = down; }
    void SetModifiers(bool option, bool shift, bool command);
    // The union of the areas changed since the last call; all 0 when none.
    Rect TakeChangedArea();

    // PortWindow
    Bitmap* GetSurface() override { return &mSurface; }
    void SurfaceChanged(const Rect& area) override;

    // InputSource
    bool IsOptionDown() override { return mOption; }
    bool IsShiftDown() override { return mShift; }
    bool IsCommandDown() override { return mCommand; }
    bool IsMouseButtonDown() override { return mButton; }
    void GetMousePos(int32_t* x, int32_t* y) override;

    // Clipboard
    int32_t Put(const void* data, uint32_t size, uint32_t flavour) override;
    uint32_t GetSize(uint32_t flavour) override;
    int32_t Get(void* buffer, uint32_t flavour) override;

private:
    Bitmap mSurface;
    int32_t mMouseX = 0;
    int32_t mMouseY = 0;
    bool mButton = false;
    bool mOption = false;
    bool mShift = false;
    bool mCommand = false;
    bool mChanged = false;
    Rect mChangedArea;
    std::map<uint32_t, std::vector<uint8_t>> mClipboard;
};

// A memory window of the layout's size with the layout's own port opened on it, painted once. The layout
// closes its port before the window goes.
std::unique_ptr<MemoryWindow> ShowOnMemoryWindow(PluginGUI& gui);
