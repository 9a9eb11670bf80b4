// Filters what can be typed into the unit-name field: letters and digits only, and no more than a unit
// name holds unless typing replaces a selection.
#pragma once

#include <wx/valtext.h>

class CNameValidator : public wxTextValidator {
public:
    static constexpr int kUnitNameLength = 16;

    CNameValidator(int maxLength = kUnitNameLength, wxString* target = nullptr);
    CNameValidator(const CNameValidator& other);

    // The digits, the capital letters and the small letters.
    void SetAllowedCharacters();
    bool HasSelection();
    int GetMaxLength() const { return mMaxLength; }

    // wxValidator
    wxObject* Clone() const override;

    // Key events reach the validator before the field: a key not passed on is dropped.
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);

private:
    int mMaxLength = kUnitNameLength;
    // GTK hands typed text over only after the field has deleted the selection it replaces, so whether
    // there was one is taken when the key goes down.
    bool mSelectionAtKeyDown = false;

    wxDECLARE_DYNAMIC_CLASS(CNameValidator);
    wxDECLARE_EVENT_TABLE();
};
