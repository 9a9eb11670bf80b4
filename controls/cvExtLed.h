// Selector LEDs with an availability link (cvExtLedBase), and cvExtLed for the rates only the XL model
// offers; cvExtLed2 adds the sync sources' current-source picture. An unavailable LED shows its cover,
// takes no press, and moves its own selection to the parameter's minimum.
#pragma once

#include "ZEL/View.h"

#include <array>
#include <cstdint>
#include <memory>

class Bitmap;

// What cvExtLed and cvExtLed2 share; layouts name only those two.
class cvExtLedBase : public View {
public:
    ~cvExtLedBase() override;

    bool IsAvailable() const { return mAvailable; }
    int32_t GetIndex() const { return mIndex; }

    // View
    // Only the selection is reset; the other links are states reported by the unit or the application.
    bool CanReset(int link) const override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void ParameterChanged(int link) override;
    bool Contains(int32_t x, int32_t y) const override;
    void Draw(iGUI* port) override;

protected:
    static constexpr int kSelectionLink = 0;
    static constexpr int kAvailabilityLink = 2;

    // lastLink: the highest link the class reads; indexArg: the argument of its index digit.
    cvExtLedBase(const LayoutRecord* record, ViewOwner* owner, int lastLink, int indexArg);
    // Arguments 0 LED art, 1 cover art, 2 cover mask, 3 window background, 4 LED mask, then the class's.
    // Without the background or the LED mask there are no images and no index: false.
    bool InitImages(const char* const* argv, int argc);
    // Lit while selected (also while unavailable), else the plain piece or, unavailable, the cover.
    Bitmap* SelectionImage() const;

    std::array<float, 4> mValues = {}; // by link number
    int32_t mIndex = 0;
    std::unique_ptr<Bitmap> mPiece;
    Bitmap* mMask = nullptr; // not owned: the bitmap cache's

private:
    const int mLastLink;
    const int mIndexArg;
    bool mAvailable = false;
    std::unique_ptr<Bitmap> mLitImage;
    std::unique_ptr<Bitmap> mCoveredImage;
};

class cvExtLed : public cvExtLedBase {
public:
    cvExtLed(const LayoutRecord* record, ViewOwner* owner);
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // View
    // Arguments as cvExtLedBase's, then 5 the index digit. Links: 0 selection, 1 repaint, 2 availability.
    void Init(const char* const* argv, int argc) override;
};
