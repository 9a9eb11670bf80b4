/*
 * Keeps pixels, input state and clipboard contents in plain memory, so that drawing can run
 * without a display. The caller sets the pointer, button and modifiers that are polled later.
 * Reported areas add up until they are taken, which resets them.
 */
#include "ZEL/MemoryWindow.h"

#include "ZEL/PluginGUI.h"

#include <algorithm>
#include <cstring>

MemoryWindow::MemoryWindow(int32_t width, int32_t height) : mSurface(width, height)
{
}

void MemoryWindow::SetModifiers(bool option, bool shift, bool command)
{
    mOption = option;
    mShift = shift;
    mCommand = command;
}

Rect MemoryWindow::TakeChangedArea()
{
    const Rect area = mChangedArea;
    mChanged = false;
    mChangedArea = {};
    return area;
}

void MemoryWindow::SurfaceChanged(const Rect& area)
{
    // The first area is taken whole, since a union with the zeroed rectangle would stretch it to
    // 0, 0. Later ones widen it: 10..20 and 30..40 give 10..40.
    if (!mChanged) {
        mChangedArea = area;
        mChanged = true;
        return;
    }
    mChangedArea.left = std::min(mChangedArea.left, area.left);
    mChangedArea.right = std::max(mChangedArea.right, area.right);
    mChangedArea.top = std::min(mChangedArea.top, area.top);
    mChangedArea.bottom = std::max(mChangedArea.bottom, area.bottom);
}

void MemoryWindow::GetMousePos(int32_t* x, int32_t* y)
{
    *x = mMouseX;
    *y = mMouseY;
}

int32_t MemoryWindow::Put(const void* data, uint32_t size, uint32_t flavour)
{
    if (!data && size)
        return kClipboardError;
    // Cleared only after the check, so a refused call keeps the old contents; one flavour is held
    // at a time.
    mClipboard.clear();
    const auto* bytes = static_cast<const uint8_t*>(data);
    mClipboard[flavour].assign(bytes, bytes + size);
    return kClipboardOK;
}

uint32_t MemoryWindow::GetSize(uint32_t flavour)
{
    const auto found = mClipboard.find(flavour);
    return found == mClipboard.end() ? 0 : uint32_t(found->second.size());
}

int32_t MemoryWindow::Get(void* buffer, uint32_t flavour)
{
    const auto found = mClipboard.find(flavour);
    if (found == mClipboard.end())
        return kClipboardNoFlavour;
    // The buffer must hold GetSize bytes; an empty entry copies nothing yet still reports success.
    if (!found->second.empty())
        std::memcpy(buffer, found->second.data(), found->second.size());
    return kClipboardOK;
}

std::unique_ptr<MemoryWindow> ShowOnMemoryWindow(PluginGUI& gui)
{
    int width = 0;
    int height = 0;
    gui.GetSize(&width, &height);
    auto window = std::make_unique<MemoryWindow>(width, height);
    gui.OpenPort(window.get(), window.get(), window.get());
    gui.Paint();
    return window;
}
