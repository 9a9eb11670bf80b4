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

    // What the selector LEDs share.
    // Presses count only between two rows below the top and three above the bottom, edges included:
    // neighbouring LEDs overlap by a row or two, and those rows belong to none of them.
    static bool InPressBand(const Rect& rect, int32_t x, int32_t y);
    // Exactly the index as a float; a NaN equals nothing.
    static bool IsIndex(float value, int32_t index);
    // Reads link k's real value into `seen`, marking the view dirty when it differs (a NaN always does).
    static void See(View& view, int link, float* seen);
    // Argument i, or null past the end: the layouts always give every argument, a shorter list reads the
    // missing ones as absent.
    static const char* Argument(const char* const* argv, int argc, int i);
    // Availability and enable links are on above 0; a NaN is off.
    static bool IsAvailable(float real) { return real > 0.0f; }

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
