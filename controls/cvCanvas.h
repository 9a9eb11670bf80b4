// The window background: one image under every control of a layout.
#pragma once

#include "ZEL/View.h"

class Bitmap;

class cvCanvas : public View {
public:
    cvCanvas(const LayoutRecord* record, ViewOwner* owner) : View(record, owner) {}
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // View
    // Arguments: the background image.
    void Init(const char* const* argv, int argc) override;
    void Draw(iGUI* port) override;

private:
    Bitmap* mBackground = nullptr; // not owned: the bitmap cache's
};
