// A view that shows a copy of one cached bitmap, with its child views drawn over it.
#pragma once

#include "ZEL/View.h"

#include <memory>

class Bitmap;

class BitmapControl : public View {
public:
    BitmapControl(const LayoutRecord* record, ViewOwner* owner);
    ~BitmapControl() override;

    // View
    // One piece: the bitmap's name.
    void Init(const char* const* argv, int argc) override;
    void Draw(iGUI* port) override;

private:
    Bitmap* mSource = nullptr; // shared, from the cache
    std::unique_ptr<Bitmap> mCopy;
};
