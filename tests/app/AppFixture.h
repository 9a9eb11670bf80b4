// The control panel's logic over the simulated world: a recording stand-in for the windows, a recording
// parameter observer, and a configuration folder of the test's own.
#pragma once
#include "app/AppController.h"
#include "app/AppUI.h"
#include "model/Plugin.h"
#include "tests/unit/SimFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ShownMessage {
    AppFrame parent = AppFrame::kMain;
    MessageForm form = MessageForm::kError;
    std::string text;
    std::string caption;
};

// Records every request as a short line, in one list with the parameter changes the observer sees, so a
// test can pin down the order of both.
class RecordingUI : public AppUI {
public:
    bool ShowMessage(AppFrame parent, MessageForm form, const std::string& text, const std::string& caption) override;
    std::optional<std::string> ChooseFile(AppFrame parent, const FileDialogSpec& spec) override;
    std::string RunNameDialog(AppFrame parent, const std::string& name) override;
    void SelectGUI(AppFrame frame, bool attach) override;
    void AttachGUI(AppFrame frame) override;
    void DetachGUI(AppFrame frame) override;
    void UpdateHardwareMenu(AppFrame frame) override;
    void UpdateADATParameters(AppFrame frame) override;
    void UpdateUnitName(AppFrame frame) override;
    void SetUnitName(AppFrame frame, const std::string& name) override;
    bool IsFrameShown(AppFrame frame) override;
    void HandOver(AppFrame from, AppFrame to) override;
    void SetTitle(AppFrame frame, const std::string& title) override;
    void ShowConnectionLost(bool show) override;
    void DeliverIdle() override;

    std::vector<std::string> log;
    std::vector<ShownMessage> messages;
    std::vector<FileDialogSpec> fileDialogs;
    std::vector<std::string> nameDialogs;   // the names each dialog was given

    // Answers.
    bool answer = true;                      // OK or Yes
    std::optional<std::string> chosenFile;   // the file dialogs' choice
    std::function<std::string(const std::string&)> nameDialog = [](const std::string& name) { return name; };
    bool floatShown = false;
    // Stands for what a modal loop runs (the heartbeat, typically).
    std::function<void()> duringModal;
    // Called after each line is recorded.
    std::function<void(const std::string&)> onLog;

private:
    void Record(const std::string& line);
};

class RecordingObserver : public Plugin::ParameterObserver {
public:
    explicit RecordingObserver(std::vector<std::string>& log) : mLog(log) {}
    void ParameterChanged(int index) override { mLog.push_back("p" + std::to_string(index)); }

private:
    std::vector<std::string>& mLog;
};

platform::sim::SimScenario::Unit UnitSpec(uint16_t serial, bool xl = true, int rate = 44100,
                                           const std::string& name = "Studio");

// Only the writes, as "W<id>=<value>".
std::vector<std::string> Writes(const std::vector<CoeffAccess>& accesses);

class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;

    // The start-up steps of the controller up to the facade; then the defaults file (or command-line
    // file) when `loadStartup`, and the first state. Traces and logs are cleared afterwards.
    void Start(const platform::sim::SimScenario& scenario, bool loadStartup = false);
    void StartOneUnit(bool xl = true, int rate = 44100) { Start(Scenario({UnitSpec(42, xl, rate)})); }
    // Runs passes until every code the start queued is handled, then clears the logs.
    void Settle();
    void Passes(int count);
    // Runs passes until the heartbeat has made `count` in all.
    void PassUntil(uint32_t count);
    void Clear();

    AppController& App() { return *mApp; }
    CorvaneHAL& Hal() { return *CorvaneHAL::Instance(); }
    SimFixture& Sim() { return *mSim; }
    platform::sim::SimUnit& Unit(size_t i = 0) { return mSim->Unit(i); }
    uint64_t Guid(size_t i = 0) { return mSim->World().UnitGUID(i); }
    float Get(int index);
    float GetReal(int index);
    void Set(int index, float normalised);       // observers only, as the application's own sets
    void Edit(int index, float normalised);      // a user's edit: the host first, then the observers
    void SetDriverRate(double hz, size_t unit = 0);
    std::string ConfigDir() const { return mConfigDir; }
    std::string TempPath(const std::string& name) const { return mTempDir + "/" + name; }

    RecordingUI mUI;

private:
    std::string mTempDir;
    std::string mConfigDir;
    std::string mPreviousConfigHome;
    bool mHadConfigHome = false;
    std::unique_ptr<SimFixture> mSim;
    std::unique_ptr<AppController> mApp;
    std::unique_ptr<RecordingObserver> mObserver;
};

// Reads a whole file; empty when it cannot be read.
std::vector<uint8_t> FileBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
