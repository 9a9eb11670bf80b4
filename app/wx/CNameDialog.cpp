/*
 * Builds a modal dialog with one text field for a unit's name and OK and Cancel buttons. The
 * constructor lays out the controls and loads the given name into mName and the field. OnOK copies
 * the field back into mName before ending the dialog, while OnCancel ends it without touching
 * mName.
 */
#include "app/wx/CNameDialog.h"

#include "app/wx/CNameValidator.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kFieldWidth = 180;
constexpr int kLabelGap = 10;
constexpr int kRowBorder = 15;
constexpr int kButtonBorder = 10;
// EndModal hands these to ShowModal's caller, who must test for 0 and not for wxID_OK.
constexpr int kOKResult = 0;
constexpr int kCancelResult = -1;

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CNameDialog, wxDialog);

wxBEGIN_EVENT_TABLE(CNameDialog, wxDialog)
    EVT_BUTTON(wxID_OK, CNameDialog::OnOK)
    EVT_BUTTON(wxID_CANCEL, CNameDialog::OnCancel)
wxEND_EVENT_TABLE()

CNameDialog::CNameDialog(wxWindow* parent, const wxString& name, wxWindowID id, const wxPoint& position,
                         const wxSize& size, long style)
    : wxDialog(parent, id, "CorvaneControl Deck", position, size, style, "dialog")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top, true);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_STATIC, "Unit Name: ", wxDefaultPosition, wxDefaultSize, 0, "staticText"),
             0, wxALIGN_CENTRE | wxRIGHT, kLabelGap);
    mTextCtrl = new wxTextCtrl(this, wxID_STATIC, "Name", wxDefaultPosition, wxSize(kFieldWidth, -1), 0,
                               wxDefaultValidator, "text");
    row->Add(mTextCtrl, 0, 0, 0);
    top->Add(row, 0, wxALIGN_CENTRE | wxALL, kRowBorder);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    buttons->Add(ok, 0, wxALIGN_CENTRE | wxALL, kButtonBorder);
    ok->SetDefault();
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                              "button"),
                 0, wxALIGN_CENTRE | wxALL, kButtonBorder);
    top->Add(buttons, 0, wxALIGN_CENTRE | wxALL, kButtonBorder);

    mName = name;
    // The validator is given the address of mName, a member, so the pointer stays valid after the
    // constructor returns; SetValidator keeps its own clone of the temporary.
    mTextCtrl->SetValidator(CNameValidator(CNameValidator::kUnitNameLength, &mName));
    mTextCtrl->SetValue(mName);
    top->Fit(this);
    Centre(wxBOTH);
}

void CNameDialog::OnOK(wxCommandEvent& /*event*/)
{
    // This handler does not pass the event on, so wxDialog's own validation and transfer do not
    // run and the text is fetched here.
    mName = mTextCtrl->GetValue();
    EndModal(kOKResult);
}

void CNameDialog::OnCancel(wxCommandEvent& /*event*/)
{
    EndModal(kCancelResult);
}
