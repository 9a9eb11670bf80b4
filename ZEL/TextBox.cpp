/*
 * Keeps an editable copy of a parameter's text and draws it with a cursor line. Mouse events
 * toggle the focus; while focused, OnKey edits the copy and ParameterChanged leaves it alone.
 * Init, ParameterChanged, InsertAt and RemoveAt keep mLength equal to the text's length, at most
 * 255, with a terminator behind it. The cursor stays between 0 and mLength, and the editing code
 * relies on that.
 */
#include "ZEL/TextBox.h"

#include "ZEL/Bitmap.h"
#include "ZEL/Font.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

#include <cstring>
#include <string_view>

namespace {

constexpr int kFirstChar = 32;
constexpr int kCellWidth = 5;
constexpr int kCellHeight = 7;
constexpr int kColumns = 20;
constexpr int kRows = 5;
constexpr int kFirstPrintable = 32;
constexpr int kLastPrintable = 126;
constexpr int kMaxLength = kTextBoxChars - 1;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kFocusedFill = 0xFF;
constexpr int kUnfocusedFill = 0x00;
constexpr float kOpaque = 1.0f;
// What a fresh box shows before its parameter is read: the value 0.0 as the "%f" format writes it.
constexpr std::string_view kInitialText = "Val=0.000000";

} // namespace

TextBox::TextBox(const LayoutRecord* record, ViewOwner* owner) : View(record, owner)
{
}

TextBox::~TextBox() = default;

void TextBox::Init(const char* const* argv, int argc)
{
    // Without an owner or a glyph image the box gets no font, and Draw then paints nothing.
    if (argc != 1 || !mOwner)
        return;
    mGlyphs = mOwner->FindBitmap(argv[0]);
    if (!mGlyphs)
        return;
    mFont = std::make_unique<Font>(mGlyphs, kFirstChar, kCellWidth, kCellHeight, kColumns, kRows, true);
    mTextBitmap = std::make_unique<Bitmap>(GetWidth(), GetHeight());
    std::memcpy(mText, kInitialText.data(), kInitialText.size());
    mText[kInitialText.size()] = '\0';
    mLength = static_cast<int>(kInitialText.size());
    mCursor = 0;
}

void TextBox::OnMouseButton(int32_t /*x*/, int32_t /*y*/, int /*button*/, bool /*down*/, iGUI* /*port*/)
{
    SetFocus(!HasFocus());
}

void TextBox::ParameterChanged(int link)
{
    if (link != 0 || HasFocus() || !mOwner)
        return;
    mOwner->GetValueText(GetId(), 0, mText, kTextBoxChars);
    mText[kMaxLength] = '\0';
    mLength = static_cast<int>(std::strlen(mText));
    // The new text may be shorter than the one the cursor was placed in.
    if (mCursor > mLength)
        mCursor = mLength;
    Invalidate();
}

// Needs index below mLength. The count takes the terminator along: removing index 1 of "abc" moves
// two bytes, 'c' and the terminator.
void TextBox::RemoveAt(int index)
{
    std::memmove(mText + index, mText + index + 1, static_cast<size_t>(mLength - index));
    --mLength;
}

// The caller must make sure that mLength is below kMaxLength, as the terminator moves up one place
// too. Inserting 'b' at 1 in "ac" moves two bytes and gives "abc".
void TextBox::InsertAt(int index, char c)
{
    std::memmove(mText + index + 1, mText + index, static_cast<size_t>(mLength - index + 1));
    mText[index] = c;
    ++mLength;
}

void TextBox::OnKey(int key, int /*modifiers*/, iGUI* port)
{
    const bool jump = port && (port->IsCommandDown() || port->IsOptionDown());
    switch (key) {
    case kKeyLeft:
        mCursor = jump ? 0 : (mCursor > 0 ? mCursor - 1 : 0);
        break;
    case kKeyRight:
        if (jump)
            mCursor = mLength;
        else if (mCursor < mLength)
            ++mCursor;
        break;
    case kKeyHome:
        mCursor = 0;
        break;
    case kKeyEnd:
        mCursor = mLength;
        break;
    case kKeyBackspace:
        if (mCursor > 0) {
            // Stepping back first makes the cursor the index of the character to remove: in "abc"
            // with the cursor at 2, 'b' goes and the cursor ends at 1.
            --mCursor;
            RemoveAt(mCursor);
        }
        break;
    case kKeyDelete:
        if (mCursor > 0 && mCursor < mLength)
            RemoveAt(mCursor);
        break;
    case kKeyEscape:
        // The focus has to go first, because ParameterChanged ignores a focused box. The reload
        // then replaces the edits with the parameter's text.
        SetFocus(false);
        ParameterChanged(0);
        break;
    case kKeyLineFeed:
    case kKeyReturn:
        // Unlike Escape this does not reload, so the edited text stays until the next
        // ParameterChanged for link 0.
        SetFocus(false);
        break;
    default:
        if (key >= kFirstPrintable && key <= kLastPrintable && mLength < kMaxLength) {
            InsertAt(mCursor, static_cast<char>(key));
            ++mCursor;
        }
        break;
    }
    Invalidate();
}

void TextBox::Draw(iGUI* port)
{
    if (mFont && mTextBitmap && !IsHidden()) {
        const bool focused = HasFocus();
        mTextBitmap->Fill(focused ? kFocusedFill : kUnfocusedFill);
        // The text left of the cursor, measured to place the cursor line. The cursor is at most
        // 255, so a zero always remains at the end.
        char before[kTextBoxChars] = {};
        std::memcpy(before, mText, static_cast<size_t>(mCursor));
        const int32_t x = mFont->GetStringWidth(before) - 1;
        mFont->DrawStringBlend(mTextBitmap.get(), 0, 0, mText, focused ? kBlack : kWhite,
                               focused ? kWhite : kBlack, kOpaque);
        Rect rect;
        GetRect(&rect);
        port->DrawBitmap(mTextBitmap.get(), rect, nullptr);
        port->DrawLine(mLeft + x, mTop, mLeft + x, mBottom);
    }
    mDirty = false;
}

void TextBox::SetFocus(bool focus)
{
    View::SetFocus(focus);
    // Focus changes the colours.
    Invalidate();
}
