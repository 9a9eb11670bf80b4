// The updater's modal panels: questions with two buttons, messages, and the log's save panel.
#pragma once
#include <string>

// Which way an alert panel was left. Escape and the panel's close box give Dismissed, so each
// caller decides which answer is safe rather than trusting a key to press a button.
enum class AlertAnswer { DefaultButton, AlternateButton, Dismissed };

class UpdaterPrompter {
public:
    virtual ~UpdaterPrompter() = default;

    // Runs a modal panel with the message and two buttons; the default button answers Return.
    virtual AlertAnswer RunAlert(const std::string& title, const std::string& message,
                                 const std::string& defaultButton, const std::string& alternateButton) = 0;
    // Runs a modal panel with the message and one button to acknowledge it.
    virtual void ShowMessage(const std::string& title, const std::string& message) = 0;
    // Runs a save panel in `folder` proposing `fileName`, asking before replacing a file. True with
    // the whole chosen path in `path` when the user confirms.
    virtual bool ChooseSavePath(const std::string& title, const std::string& folder, const std::string& fileName,
                                std::string& path) = 0;
    // Ends the panel that is up, if any, as Escape would: a question is Dismissed, a save cancelled.
    virtual void DismissPanel() = 0;
};
