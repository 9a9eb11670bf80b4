// A recording window, scripted panels and a step-by-step main thread for the updater's controller.
#pragma once
#include "platform/MainThread.h"
#include "updater/UnitFlasherController.h"
#include "updater/UpdaterPrompter.h"
#include "updater/UpdaterView.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FakeUpdaterView final : public UpdaterView {
public:
    enum class Bar { Determinate, Indeterminate };

    void SetStatusText(const std::string& text) override
    {
        statuses.push_back(text);
        buttonsWhenShown.push_back({quitEnabled, updateEnabled});
    }
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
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
    // As the window does: asks whether it may close, and closes only then.
    void CloseWindow() override
    {
        ++closeRequests;
        if (!shouldClose || shouldClose())
            ++closed;
    }

    std::string Status() const { return statuses.empty() ? std::string() : statuses.back(); }

    struct Buttons {
        bool quit;
        bool update;
        bool operator==(const Buttons&) const = default;
    };

    std::vector<std::string> statuses;
    // The buttons' state as each status text went up.
    std::vector<Buttons> buttonsWhenShown;
    std::vector<std::string> notices;
    bool barShown = true;
    Bar bar = Bar::Determinate;
    double barMinimum = 0;
    double barMaximum = 100;
    std::vector<double> barValues;
    bool quitEnabled = true;
    bool updateEnabled = true;
    int closeRequests = 0;
    // The window's own rule for closing; none lets every request through.
    std::function<bool()> shouldClose;
    int closed = 0;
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
        mUp = true;
        mDismissed = false;
        if (duringAlert)
            duringAlert();
        mUp = false;
        if (mDismissed || answers.empty())
            return AlertAnswer::Dismissed;
        const AlertAnswer answer = answers.front();
        answers.pop_front();
        if (afterAnswer)
            afterAnswer();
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
        mUp = true;
        mDismissed = false;
        if (duringSavePanel)
            duringSavePanel();
        mUp = false;
        if (mDismissed || !savePath)
            return false;
        path = *savePath;
        return true;
    }

    void DismissPanel() override
    {
        ++dismissCalls;
        mDismissed = mUp;
    }

    // Scripted answers, in order; with none left a panel is dismissed.
    std::deque<AlertAnswer> answers;
    // Runs while an alert is up, as the event loop of a modal panel would.
    std::function<void()> duringAlert;
    // Runs once an alert has been answered, before its answer is handed back.
    std::function<void()> afterAnswer;
    std::function<void()> duringSavePanel;
    // The path the save panel confirms; none cancels it.
    std::optional<std::string> savePath;
    int dismissCalls = 0;

    std::vector<Alert> alerts;
    std::vector<std::string> messages;
    std::vector<SavePanel> savePanels;

private:
    bool mUp = false;
    bool mDismissed = false;
};

// The main thread's queue, run one batch at a time: tasks posted while a batch runs wait for the
// next, as events posted from a worker wait for the next turn of the event loop.
class StepPoster final : public platform::MainThreadPoster {
public:
    void Post(std::function<void()> task) override
    {
        std::lock_guard lock(mMutex);
        mTasks.push_back(std::move(task));
    }
    // Runs the tasks queued now; returns how many ran.
    size_t RunQueued()
    {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mMutex);
            batch.swap(mTasks);
        }
        for (std::function<void()>& task : batch)
            task();
        return batch.size();
    }
    // Runs tasks, including those they post, until none is left.
    size_t Pump()
    {
        size_t ran = 0;
        while (size_t batch = RunQueued())
            ran += batch;
        return ran;
    }
    size_t Pending() const
    {
        std::lock_guard lock(mMutex);
        return mTasks.size();
    }

private:
    mutable std::mutex mMutex;
    std::deque<std::function<void()>> mTasks;
};

// A click on Update, and everything after it: each step of the checks finishes on the worker and goes on
// on the main thread, then the download's messages reach the window, up to the end of the update or its
// refusal.
inline void ClickUpdateToTheEnd(UnitFlasherController& controller, StepPoster& poster)
{
    controller.awakeFromNib();
    controller.OnClickUpdate();
    while (controller.Checking()) {
        controller.JoinWorker();
        if (poster.RunQueued() == 0)
            break;
    }
    controller.JoinWorker();
    poster.Pump();
}
