/*
 * Each request builds its dialog on the stack and blocks in RunModal, whose nested event loop
 * still runs handlers, so DismissPanel can end the panel from one of them.
 */
#include "updater/wx/WxUpdaterPrompter.h"

#include "updater/wx/AlertPanel.h"

#include <wx/filedlg.h>

#include <utility>

namespace {

constexpr const char* kAcknowledge = "OK";
constexpr const char* kLogWildcard = "Log files (*.log)|*.log|All files (*)|*";

} // namespace

AlertAnswer WxUpdaterPrompter::RunAlert(const std::string& title, const std::string& message,
                                        const std::string& defaultButton, const std::string& alternateButton)
{
    AlertPanel panel(mParent, mWindowTitle(title), message, defaultButton, alternateButton);
    return AlertPanel::Answer(RunModal(panel));
}

void WxUpdaterPrompter::ShowMessage(const std::string& title, const std::string& message)
{
    AlertPanel panel(mParent, mWindowTitle(title), message, kAcknowledge, {});
    RunModal(panel);
}

bool WxUpdaterPrompter::ChooseSavePath(const std::string& title, const std::string& folder,
                                       const std::string& fileName, std::string& path)
{
    // The folder goes in, and the chosen path comes out, in the file-name encoding; the title and
    // suggested name are UTF-8.
    wxFileDialog dialog(mParent, wxString::FromUTF8(mWindowTitle(title)), wxString(folder.c_str(), *wxConvFileName),
                        wxString::FromUTF8(fileName), kLogWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // On cancel or dismissal `path` keeps its old value.
    if (RunModal(dialog) != wxID_OK)
        return false;
    path = std::string(dialog.GetPath().fn_str());
    return true;
}

void WxUpdaterPrompter::DismissPanel()
{
    // EndModal is valid only while the modal loop runs; the waiting ShowModal then returns
    // wxID_CANCEL.
    if (mRunning && mRunning->IsModal())
        mRunning->EndModal(wxID_CANCEL);
}

int WxUpdaterPrompter::RunModal(wxDialog& dialog)
{
    // Panels may nest: if B opens over A, mRunning goes A, B, A, then null.
    wxDialog* outer = std::exchange(mRunning, &dialog);
    const int result = dialog.ShowModal();
    mRunning = outer;
    return result;
}
