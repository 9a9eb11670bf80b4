// A plain background: an optional bitmap with the child views drawn over it; the root of every layout.
#pragma once

#include "ZEL/View.h"

class Bitmap;

class Canvas : public View {
public:
    Canvas(const LayoutRecord* record, ViewOwner* owner);

    // View
    // Takes its bitmap from the first piece when there is one.
    void Init(const char* const* argv, int argc) override;
    void Draw(iGUI* port) override;

private:
    Bitmap* mBitmap = nullptr; // shared, from the cache; may be null
};
