// A modal alert with a message and one or two buttons titled by the caller.
#pragma once
#include "updater/UpdaterPrompter.h"

#include <wx/dialog.h>

#include <string>

class wxButton;

class AlertPanel final : public wxDialog {
public:
    // With an empty `alternateButton` only the default button is shown.
    AlertPanel(wxWindow* parent, const std::string& title, const std::string& message,
               const std::string& defaultButton, const std::string& alternateButton);

    // Shows the panel until a button, Escape or the close box ends it.
    AlertAnswer Run();
    // The answer a return code of ShowModal stands for.
    static AlertAnswer Answer(int returnCode);

    const std::string& Message() const { return mMessage; }
    wxButton* DefaultButton() const { return mDefaultButton; }
    wxButton* AlternateButton() const { return mAlternateButton; }

private:
    void OnButton(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

    const std::string mMessage;
    wxButton* mDefaultButton = nullptr;    // not owned
    wxButton* mAlternateButton = nullptr;  // not owned; null with one button

    wxDECLARE_EVENT_TABLE();
};
