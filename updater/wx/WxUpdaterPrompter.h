// The updater's panels as wx dialogs, each modal over the updater's window.
#pragma once
#include "updater/UpdaterPrompter.h"

#include <functional>
#include <string>
#include <utility>

class wxDialog;
class wxWindow;

class WxUpdaterPrompter final : public UpdaterPrompter {
public:
    // `windowTitle` gives each panel's title as the world's windows show it.
    WxUpdaterPrompter(wxWindow* parent, std::function<std::string(const std::string&)> windowTitle)
        : mParent(parent), mWindowTitle(std::move(windowTitle))
    {
    }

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
    std::function<std::string(const std::string&)> mWindowTitle;
    wxDialog* mRunning = nullptr;  // not owned; the panel up now
};
