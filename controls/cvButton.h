// A latching skinned toggle: a click released inside flips its parameter between 0 and 1.
#pragma once

#include "ZEL/View.h"

#include <cstdint>
#include <memory>

class Bitmap;

// Which layout arguments name the art, its mask and the window background; -1 where there is none.
struct ToggleArguments {
    int art = -1;
    int mask = -1;
    int background = -1;
};

class cvButton : public View {
public:
    cvButton(const LayoutRecord* record, ViewOwner* owner);
    ~cvButton() override;

    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // Three pieces: art, mask, background; two: art, background; any other count: art alone (none at all
    // without a piece).
    static ToggleArguments ArgumentsFor(int argc);
    // 0 becomes 1; anything else, NaN included, becomes 0.
    static float Flipped(float value);
    // Whether the lit picture shows: the parameter's state, or, while held with the pointer inside, the
    // state a release there would give.
    static bool ShowsLit(float value, bool tracking, bool pointerInside);
    // The cached image named by argument `index`; null when the argument is missing or names no entry.
    static Bitmap* FindImage(ViewOwner* owner, const char* const* argv, int argc, int index);
    // The piece with the art over it: through the mask; without one, copied over when `copyWithoutMask`,
    // else left out.
    static std::unique_ptr<Bitmap> ComposeArt(Bitmap* piece, Bitmap* art, Bitmap* mask, bool copyWithoutMask);
    // Flips *value and writes it to the link, which reports the stored value back during the write.
    static void WriteFlipped(ViewOwner* owner, int viewId, int link, float* value);
    // Builds the unlit picture (the background piece) and the lit one (the piece with the art over it)
    // of a toggle's size. Without a mask the art is copied over the piece, unless `artNeedsMask`.
    static void BuildToggleImages(const View& view, const char* const* argv, int argc, bool artNeedsMask,
                                  std::unique_ptr<Bitmap>* lit, std::unique_ptr<Bitmap>* unlit);

    // The pointer lies in the view's rectangle, all four edges included.
    bool IsMouseInside(iGUI* port) const;
    bool IsEnabled() const { return mEnabled; }
    float GetShownValue() const { return mValue; }

    // View
    void Init(const char* const* argv, int argc) override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void TrackMouse(iGUI* port) override;
    void ParameterChanged(int link) override;
    void EndDrag(iGUI* port) override;
    void Draw(iGUI* port) override;

protected:
    // A release inside an enabled button: the flipped value goes to the button's parameters.
    virtual void ReleasedInside();

    bool mEnabled = false;
    float mValue = 0.0f;
    std::unique_ptr<Bitmap> mLitImage;
    std::unique_ptr<Bitmap> mUnlitImage;
};
