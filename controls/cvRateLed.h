// Sample-rate selector LED: one of a column sharing link 0, lit while the selection is its own index,
// writing that index when pressed; link 2, when given, enables it.
#pragma once

#include "ZEL/View.h"

#include <array>
#include <cstdint>
#include <memory>

class Bitmap;

class cvRateLed : public View {
public:
    cvRateLed(const LayoutRecord* record, ViewOwner* owner);
    ~cvRateLed() override;
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    bool IsEnabled() const { return mEnabled; }
    int32_t GetIndex() const { return mIndex; }

    // View
    // Arguments: LED art, grey art, window background, the mask of both arts, index digit.
    void Init(const char* const* argv, int argc) override;
    // Only the selection is reset; links 1 and 2 are states reported by the unit or the application.
    bool CanReset(int link) const override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    bool Contains(int32_t x, int32_t y) const override;
    void Draw(iGUI* port) override;

private:
    std::array<float, 2> mValues = {};
    int32_t mIndex = 0;
    bool mEnabled = true;
    std::unique_ptr<Bitmap> mLitImage;
    std::unique_ptr<Bitmap> mPiece;
    std::unique_ptr<Bitmap> mDisabledImage;
    Bitmap* mMask = nullptr; // not owned: the bitmap cache's
};
