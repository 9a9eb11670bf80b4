/*
 * Lays out a modal dialog and reports how it was left as an AlertAnswer. Run blocks in ShowModal
 * while the button, Escape and close handlers wait for input; whichever fires ends the modal loop
 * with a code, and Answer maps that code to the result. No handler stores anything, so the code is
 * all that passes between them.
 */
#include "updater/wx/AlertPanel.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// The button ids double as the modal return codes, so they must differ from each other and from
// wxID_CANCEL.
constexpr int kDefaultButtonId = 200;
constexpr int kAlternateButtonId = 201;
constexpr int kMessageWidth = 380;
constexpr int kBorder = 16;

} // namespace

wxBEGIN_EVENT_TABLE(AlertPanel, wxDialog)
    EVT_BUTTON(kDefaultButtonId, AlertPanel::OnButton)
    EVT_BUTTON(kAlternateButtonId, AlertPanel::OnButton)
    EVT_CHAR_HOOK(AlertPanel::OnCharHook)
    EVT_CLOSE(AlertPanel::OnClose)
wxEND_EVENT_TABLE()

AlertPanel::AlertPanel(wxWindow* parent, const std::string& title, const std::string& message,
                       const std::string& defaultButton, const std::string& alternateButton)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title)), mMessage(message)
{
    auto* text = new wxStaticText(this, wxID_ANY, wxString());
    // SetLabelText shows an ampersand as typed, where a plain label would take it for a mnemonic
    // mark.
    text->SetLabelText(wxString::FromUTF8(message));
    // Wraps the text already set, so it has to follow the label and precede the sizer's fit.
    text->Wrap(FromDIP(kMessageWidth));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    if (!alternateButton.empty()) {
        mAlternateButton = new wxButton(this, kAlternateButtonId, wxString::FromUTF8(alternateButton));
        buttons->Add(mAlternateButton, 0, wxRIGHT, FromDIP(8));
    }
    mDefaultButton = new wxButton(this, kDefaultButtonId, wxString::FromUTF8(defaultButton));
    buttons->Add(mDefaultButton);
    mDefaultButton->SetDefault();
    mDefaultButton->SetFocus();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text, 0, wxALL, FromDIP(kBorder));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(kBorder));
    SetSizerAndFit(column);
    CentreOnParent();
}

AlertAnswer AlertPanel::Run()
{
    return Answer(ShowModal());
}

AlertAnswer AlertPanel::Answer(int returnCode)
{
    switch (returnCode) {
    case kDefaultButtonId:
        return AlertAnswer::DefaultButton;
    case kAlternateButtonId:
        return AlertAnswer::AlternateButton;
    default:
        return AlertAnswer::Dismissed;
    }
}

void AlertPanel::OnButton(wxCommandEvent& event)
{
    // Clicking the alternate button ends with 201, which Answer turns into AlternateButton.
    EndModal(event.GetId());
}

void AlertPanel::OnCharHook(wxKeyEvent& event)
{
    // Escape never presses a button, not even the default one: the caller picks the safe answer.
    if (event.GetKeyCode() == WXK_ESCAPE)
        EndModal(wxID_CANCEL);
    else
        event.Skip();
}

void AlertPanel::OnClose(wxCloseEvent&)
{
    EndModal(wxID_CANCEL);
}
