// The updater's panels as wx dialogs, each modal over the updater's window.
#pragma once
#include "updater/UpdaterPrompter.h"

class wxDialog;
class wxWindow;

class WxUpdaterPrompter final : public UpdaterPrompter {
public:
    explicit WxUpdaterPrompter(wxWindow* parent) : mParent(parent) {}

    AlertAnswer RunAlert(const std::string& title, const std::string& message, const std::string& defaultButton,
                         const std::string& alternateButton) override;
    void ShowMessage(const std::string& title, const std::string& message) override;
    bool ChooseSavePath(const std::string& title, const std::string& folder, const std::string& fileName,
                        std::string& path) override;
    void DismissPanel() override;

private:
    // Shows `dialog` modally and remembers it meanwhile, so DismissPanel can end it.
    int RunModal(wxDialog& dialog);

    wxWindow* mParent;  // not owned
    wxDialog* mRunning = nullptr;  // not owned; the panel up now
};
