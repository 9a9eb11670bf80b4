/*
 * Draws a line of text into an off-screen bitmap of the view's size, then copies that bitmap to
 * the port. Init chooses font, mode and justification from the number of arguments; later texts
 * arrive through SetText or ParameterChanged. The horizontal offset is stored, not worked out
 * while drawing, so UpdateTextOffset must run after a change of text, font or justification.
 * SetJustification leaves that call to its caller.
 */
#include "ZEL/Static.h"

#include "ZEL/Bitmap.h"
#include "ZEL/Font.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

#include <cstring>
#include <iterator>
#include <string_view>

namespace {

constexpr int kFirstChar = 32;
constexpr int kCellSize = 7;
constexpr int kColumns = 20;
constexpr int kRows = 5;
constexpr int kMaxArgs = 5;
constexpr int kAlphaArgs = 4;

struct Keyword {
    std::string_view text;
    int justification;
};

constexpr Keyword kKeywords[] = {
    {"JUSTIFY_LEFT", kJustifyLeft},
    {"JUSTIFY_CENTRE", kJustifyCentre},
    {"JUSTIFY_RIGHT", kJustifyRight},
};

// Null gives an empty text. A longer text is cut: of 300 characters the first 255 are kept, and
// the last place goes to the terminator.
void CopyText(char (&to)[kStaticTextChars], const char* from)
{
    size_t length = 0;
    if (from) {
        while (length < kStaticTextChars - 1 && from[length])
            ++length;
        std::memcpy(to, from, length);
    }
    to[length] = '\0';
}

} // namespace

Static::Static(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

Static::~Static() = default;

void Static::SetText(const char* text)
{
    CopyText(mText, text);
    UpdateTextOffset();
    Invalidate();
}

const char* Static::SetLabel(const char* text)
{
    CopyText(mLabel, text);
    return mLabel;
}

const char* Static::GetLabel()
{
    return mLabel;
}

void Static::SetJustification(const char* keyword)
{
    if (!keyword)
        return;
    for (const Keyword& entry : kKeywords) {
        // Compared over the keyword text's own length, so whatever ends the argument does not matter.
        if (std::strncmp(keyword, entry.text.data(), entry.text.size()) == 0) {
            mJustification = entry.justification;
            return;
        }
    }
}

void Static::UpdateTextOffset()
{
    const int32_t textWidth = mFont ? mFont->GetStringWidth(mText) : 0;
    switch (mJustification) {
    case kJustifyCentre:
        // A 30 wide text in a 100 wide view starts at 35. A text wider than the view gets a
        // negative offset, both here and when right-justified.
        mTextX = (GetWidth() - textWidth) / 2;
        break;
    case kJustifyRight:
        mTextX = GetWidth() - textWidth;
        break;
    default:
        mTextX = 0;
        break;
    }
}

void Static::Init(const char* const* argv, int argc)
{
    // Dropped before the arguments are checked, so a wrong count leaves no font and Draw paints
    // nothing.
    mFont.reset();
    mTextBitmap.reset();
    mBackground.reset();
    mJustification = kJustifyLeft;
    if (argc < 1 || argc > kMaxArgs)
        return;
    auto bitmap = [this](const char* name) { return mOwner ? mOwner->FindBitmap(name) : nullptr; };

    Bitmap* glyphs = bitmap(argv[0]);
    mTextBitmap = std::make_unique<Bitmap>(GetWidth(), GetHeight());
    mBackground = std::make_unique<Bitmap>(GetWidth(), GetHeight());
    mAlpha = argc >= kAlphaArgs;
    if (!mAlpha) {
        mFont = std::make_unique<Font>(glyphs, kFirstChar, kCellSize, kCellSize, kColumns, kRows, true);
    } else {
        mFont = std::make_unique<AlphaFont>(glyphs, bitmap(argv[1]), kFirstChar, kCellSize, kCellSize, kColumns,
                                            kRows, true);
        // The background image covers the whole window; keep the piece under this view.
        if (Bitmap* background = bitmap(argv[2])) {
            // The view's rectangle is in window coordinates, so it also names the piece of the
            // window-sized image to copy.
            const Rect area{mLeft, mRight, mTop, mBottom};
            background->CopyTo(mBackground.get(), 0, 0, &area);
        }
    }
    // Only the odd counts above one carry a keyword, just before the text: argv[1] of three,
    // argv[3] of five.
    if (argc == 3 || argc == 5)
        SetJustification(argv[argc - 2]);
    // A font name alone has no text to show.
    const char* text = argc >= 2 ? argv[argc - 1] : "";
    CopyText(mText, text);
    CopyText(mLabel, text);
    // Comes last because it measures mText with the new font and reads the new justification.
    UpdateTextOffset();
}

void Static::ParameterChanged(int link)
{
    if (link != 0 || !mOwner)
        return;
    char text[kStaticTextChars] = {};
    mOwner->GetValueText(GetId(), 0, text, sizeof text);
    text[kStaticTextChars - 1] = '\0';
    CopyText(mText, text);
    UpdateTextOffset();
    Invalidate();
}

void Static::Draw(iGUI* port)
{
    if (!mFont || !mTextBitmap)
        return;
    // The bitmap is kept between draws, so the old text has to be covered before the new one goes
    // on.
    if (mAlpha)
        mBackground->CopyTo(mTextBitmap.get(), 0, 0, nullptr);
    else
        mTextBitmap->Fill(0);
    mFont->DrawString(mTextBitmap.get(), mTextX, 0, mText);
    if (port)
        port->DrawBitmap(mTextBitmap.get(), Rect{mLeft, mRight, mTop, mBottom}, nullptr);
    mDirty = false;
}
