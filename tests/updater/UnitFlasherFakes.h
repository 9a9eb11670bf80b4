// A recording window and scripted panels for the updater's controller.
#pragma once
#include "updater/UpdaterPrompter.h"
#include "updater/UpdaterView.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class FakeUpdaterView final : public UpdaterView {
public:
    enum class Bar { Determinate, Indeterminate };

    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    void ShowProgressBar(bool shown) override { barShown = shown; }
    void SetProgressIndeterminate() override { bar = Bar::Indeterminate; }
    void SetProgressDeterminate(double minimum, double maximum) override
    {
        bar = Bar::Determinate;
        barMinimum = minimum;
        barMaximum = maximum;
    }
    void SetProgressValue(double value) override { barValues.push_back(value); }
    void EnableQuitButton(bool enabled) override { quitEnabled = enabled; }
    void EnableUpdateButton(bool enabled) override { updateEnabled = enabled; }
    void CloseWindow() override { ++closeRequests; }

    std::string Status() const { return statuses.empty() ? std::string() : statuses.back(); }

    std::vector<std::string> statuses;
    bool barShown = true;
    Bar bar = Bar::Determinate;
    double barMinimum = 0;
    double barMaximum = 100;
    std::vector<double> barValues;
    bool quitEnabled = true;
    bool updateEnabled = true;
    int closeRequests = 0;
};

class FakeUpdaterPrompter final : public UpdaterPrompter {
public:
    struct Alert {
        std::string title, message, defaultButton, alternateButton;
        bool operator==(const Alert&) const = default;
    };
    struct SavePanel {
        std::string title, folder, fileName;
        bool operator==(const SavePanel&) const = default;
    };

    AlertAnswer RunAlert(const std::string& title, const std::string& message, const std::string& defaultButton,
                         const std::string& alternateButton) override
    {
        alerts.push_back({title, message, defaultButton, alternateButton});
        if (duringAlert)
            duringAlert();
        if (answers.empty())
            return AlertAnswer::Dismissed;
        const AlertAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowMessage(const std::string& title, const std::string& message) override
    {
        messages.push_back(title + "|" + message);
    }
    bool ChooseSavePath(const std::string& title, const std::string& folder, const std::string& fileName,
                        std::string& path) override
    {
        savePanels.push_back({title, folder, fileName});
        if (!savePath)
            return false;
        path = *savePath;
        return true;
    }

    // Scripted answers, in order; with none left a panel is dismissed.
    std::deque<AlertAnswer> answers;
    // Runs while an alert is up, as the event loop of a modal panel would.
    std::function<void()> duringAlert;
    // The path the save panel confirms; none cancels it.
    std::optional<std::string> savePath;

    std::vector<Alert> alerts;
    std::vector<std::string> messages;
    std::vector<SavePanel> savePanels;
};
