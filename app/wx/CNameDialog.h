// The modal dialog in which the user renames the current unit: one filtered name field, OK and Cancel.
#pragma once

#include <wx/dialog.h>

class wxTextCtrl;

class CNameDialog : public wxDialog {
public:
    static constexpr int kDialogId = 10005;

    // The field shows `name` unchanged, whatever it holds; the dialog fits its contents and is centred.
    CNameDialog(wxWindow* parent, const wxString& name, wxWindowID id, const wxPoint& position,
                const wxSize& size, long style);
    // No controls: for creation by class name.
    CNameDialog() = default;

    // The unit name: after OK the field's text, otherwise the name given at construction.
    wxString GetName() const override { return mName; }
    wxTextCtrl* GetTextCtrl() const { return mTextCtrl; }

    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

private:
    wxTextCtrl* mTextCtrl = nullptr; // owned by the dialog as its child
    wxString mName;

    wxDECLARE_DYNAMIC_CLASS(CNameDialog);
    wxDECLARE_EVENT_TABLE();
};
