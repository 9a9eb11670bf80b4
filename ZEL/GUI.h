// The drawing port over a software surface: the window's pixels, or a bitmap while drawing offscreen.
#pragma once

#include "ZEL/iGUI.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Clipboard;
class InputSource;
class PortWindow;

// The pen of the outlines and the background of the erase, as 0xRRGGBB.
constexpr uint32_t kPenColour = 0x000000;
constexpr uint32_t kBackgroundColour = 0xFFFFFF;

class GUI : public iGUI {
public:
    // None owned; each may be null (no surface: nothing drawn; no input: nothing pressed, pointer at 0, 0;
    // no clipboard: empty).
    GUI(PortWindow* window, InputSource* input, Clipboard* clipboard);

    virtual void PushPort();
    virtual void PopPort();
    virtual void SetWindowPort();

    // Where drawing goes now: the window's surface, an offscreen bitmap, or null.
    Bitmap* CurrentPort() const { return mCurrentPort; }
    int32_t OriginX() const { return mOriginX; }
    int32_t OriginY() const { return mOriginY; }
    size_t Depth() const { return mPortStack.size(); }

    using iGUI::EraseRect;
    using iGUI::FrameRect;

    // iGUI
    bool IsOptionDown() override;
    bool IsShiftDown() override;
    bool IsCommandDown() override;
    bool IsMouseButtonDown() override;
    void GetMousePos(int32_t* x, int32_t* y) override;
    void BeginDraw() override;
    void EndDraw() override;
    void BeginOffscreen(Bitmap* bitmap, int32_t dx, int32_t dy) override;
    void EndOffscreen(Bitmap* bitmap, int32_t dx, int32_t dy) override;
    void DrawBitmap(Bitmap* bitmap, const Rect& rect, const Point* offset) override;
    void FrameRect(const Rect& rect) override;
    void EraseRect(const Rect& rect) override;
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    int32_t PutClipboard(const void* data, uint32_t size, uint32_t flavour) override;
    uint32_t GetClipboardSize(uint32_t flavour) override;
    int32_t GetClipboard(void* buffer, uint32_t flavour) override;

private:
    struct SavedPort {
        Bitmap* port = nullptr;          // not owned
        const Bitmap* offscreen = nullptr; // the bitmap whose BeginOffscreen saved this port, if any
    };

    void FillArea(Rect area, uint32_t rgb);
    void PlotPixel(int32_t x, int32_t y, uint32_t rgb);
    void Changed(const Rect& area);

    int32_t mOriginX = 0;
    int32_t mOriginY = 0;
    PortWindow* mWindow = nullptr;     // not owned
    InputSource* mInput = nullptr;     // not owned
    Clipboard* mClipboard = nullptr;   // not owned
    std::vector<SavedPort> mPortStack;
    Bitmap* mCurrentPort = nullptr;    // not owned
};
