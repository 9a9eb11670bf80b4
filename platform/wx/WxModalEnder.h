// Keeps track of the modal dialogs that are open, so a request to end the program can close them all:
// each one returns from ShowModal as if cancelled, and from then on no new one opens.
#pragma once
#include <wx/modalhook.h>

#include <vector>

class wxDialog;

class WxModalEnder final : public wxModalDialogHook {
public:
    // Watches from construction to destruction.
    WxModalEnder();
    ~WxModalEnder() override;
    WxModalEnder(const WxModalEnder&) = delete;
    WxModalEnder& operator=(const WxModalEnder&) = delete;

    // Ends every open modal dialog, innermost first, with wxID_CANCEL (a message box answers as its
    // window's close button does), and refuses every later one with the same answer. The dialogs'
    // ShowModal calls return once control is back in their loops.
    void EndAll();
    bool Ending() const { return mEnding; }
    size_t OpenCount() const { return mOpen.size(); }

protected:
    // wxModalDialogHook
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::vector<wxDialog*> mOpen; // not owned; innermost last
    bool mEnding = false;
};
