// A one-line text field in a bitmap font: shows its parameter's text, and while focused takes edits that
// stay on screen only; nothing is written back to the parameter.
#pragma once

#include "ZEL/View.h"

#include <memory>

class Bitmap;
class Font;

constexpr int kTextBoxChars = 256;

// Key codes the text box understands.
constexpr int kKeyBackspace = 8;
constexpr int kKeyLineFeed = 10;
constexpr int kKeyReturn = 13;
constexpr int kKeyLeft = 14;
constexpr int kKeyRight = 15;
constexpr int kKeyHome = 16;
constexpr int kKeyEnd = 17;
constexpr int kKeyEscape = 27;
constexpr int kKeyDelete = 127;

class TextBox : public View {
public:
    TextBox(const LayoutRecord* record, ViewOwner* owner);
    ~TextBox() override;

    const char* GetText() const { return mText; }
    int GetCursor() const { return mCursor; }
    int GetLength() const { return mLength; }

    // View
    // One piece: the glyph image's name (a 20 x 5 grid of 5 x 7 cells from the space on).
    void Init(const char* const* argv, int argc) override;
    // Every button event toggles the focus, so a click focuses on the press and unfocuses on the release.
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    // Follows the parameter's text only while it does not have the focus.
    void ParameterChanged(int link) override;
    // The modifiers come from the port, not from the argument.
    void OnKey(int key, int modifiers, iGUI* port) override;
    void Draw(iGUI* port) override;
    void SetFocus(bool focus) override;

private:
    void RemoveAt(int index);
    void InsertAt(int index, char c);

    char mText[kTextBoxChars] = {};
    int mCursor = 0;
    int mLength = 0;
    std::unique_ptr<Font> mFont;
    Bitmap* mGlyphs = nullptr; // shared, from the cache
    std::unique_ptr<Bitmap> mTextBitmap;
};
