// The compositing buffer of an output strip: its children blend their art into it, and the strip reaches
// the window in one copy.
#pragma once

#include "ZEL/View.h"

#include <memory>

class Bitmap;

class cvAlphaCanvas : public View {
public:
    cvAlphaCanvas(const LayoutRecord* record, ViewOwner* owner) : View(record, owner) {}
    ~cvAlphaCanvas() override;
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // Where the children blend; null when the canvas was given no argument.
    Bitmap* GetBuffer() const { return mBuffer.get(); }

    // View
    // Arguments: the window background (further pieces are ignored).
    void Init(const char* const* argv, int argc) override;
    void Draw(iGUI* port) override;

private:
    std::unique_ptr<Bitmap> mPiece;
    std::unique_ptr<Bitmap> mBuffer;
};
