// One line of bitmap-font text in a view: opaque on black, or blended over the window background under it.
#pragma once

#include "ZEL/View.h"

#include <memory>

class Bitmap;
class Font;

constexpr int kStaticTextChars = 256;
constexpr int kJustifyLeft = 0;
constexpr int kJustifyCentre = 1;
constexpr int kJustifyRight = 2;

class Static : public View {
public:
    Static(const LayoutRecord* record, ViewOwner* owner);
    ~Static() override;

    virtual void SetText(const char* text);
    virtual const char* SetLabel(const char* text);
    virtual const char* GetLabel();

    // A keyword matching none of the three texts leaves the justification as it was.
    void SetJustification(const char* keyword);
    void UpdateTextOffset();

    const char* GetText() const { return mText; }
    int GetJustification() const { return mJustification; }
    int32_t GetTextX() const { return mTextX; }
    bool IsAlpha() const { return mAlpha; }
    Font* GetFont() const { return mFont.get(); }

    // View
    // Arguments: font, [justification,] text; or font, mask, background, [justification,] text.
    void Init(const char* const* argv, int argc) override;
    void ParameterChanged(int link) override;
    void Draw(iGUI* port) override;

private:
    char mText[kStaticTextChars] = {};
    char mLabel[kStaticTextChars] = {};
    std::unique_ptr<Font> mFont;
    std::unique_ptr<Bitmap> mTextBitmap;
    std::unique_ptr<Bitmap> mBackground;
    bool mAlpha = false;
    int32_t mJustification = kJustifyLeft;
    int32_t mTextX = 0;
};
