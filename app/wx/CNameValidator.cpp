/*
 * Screens typing in two stages: key-down notes whether text is selected, then the character event
 * checks the length and leaves the character set to wxTextValidator. Only typed characters are
 * measured, not text set by the program.
 */
#include "app/wx/CNameValidator.h"

#include <wx/textentry.h>
#include <wx/utils.h>

namespace {

constexpr const char* kAllowedCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CNameValidator, wxTextValidator);

wxBEGIN_EVENT_TABLE(CNameValidator, wxTextValidator)
    EVT_KEY_DOWN(CNameValidator::OnKeyDown)
    EVT_CHAR(CNameValidator::OnChar)
wxEND_EVENT_TABLE()

CNameValidator::CNameValidator(int maxLength, wxString* target)
    : wxTextValidator(wxFILTER_NONE, target), mMaxLength(maxLength)
{
    SetAllowedCharacters();
}

// The key-down note is not copied; a clone starts with it false.
CNameValidator::CNameValidator(const CNameValidator& other) : wxTextValidator(other), mMaxLength(other.mMaxLength)
{
}

void CNameValidator::SetAllowedCharacters()
{
    SetCharIncludes(kAllowedCharacters);
    SetStyle(wxFILTER_INCLUDE_CHAR_LIST);
}

bool CNameValidator::HasSelection()
{
    wxTextEntry* entry = GetTextEntry();
    return entry && !entry->GetStringSelection().empty();
}

wxObject* CNameValidator::Clone() const
{
    return new CNameValidator(*this);
}

void CNameValidator::OnKeyDown(wxKeyEvent& event)
{
    mSelectionAtKeyDown = HasSelection();
    // Without this the key-down would end here and no character event would follow.
    event.Skip();
}

void CNameValidator::OnChar(wxKeyEvent& event)
{
    // Special keys (arrows, function keys) carry no character; they and the control keys always work.
    const int key = event.GetUnicodeKey();
    // Backspace (8) and Enter (13) lie below space (32), so they still work in a full field.
    const bool printable = key != WXK_NONE && key >= WXK_SPACE && key != WXK_DELETE;
    const bool replacing = HasSelection() || mSelectionAtKeyDown;
    mSelectionAtKeyDown = false;
    if (printable && !replacing) {
        wxTextEntry* entry = GetTextEntry();
        // With a limit of 16, a field holding 15 takes one more; at 16 the character is dropped.
        if (entry && int(entry->GetValue().length()) >= mMaxLength) {
            wxBell();
            return;
        }
    }
    wxTextValidator::OnChar(event);
}
