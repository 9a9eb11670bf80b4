// A stand-in for the windows. Every modal question is answered at once from the fields below (by default
// OK and Yes, no file chosen, the name kept); only the main window counts as shown until a hand-over moves
// the mixer. While `recording`, each request is also written as a short line to `log`, so a test can pin
// down their order; the benchmarks and fuzz targets, which run the controller for long, turn that off.
// Window rigs derive from it and override the window operations they act out.
#pragma once
#include "app/AppUI.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ShownMessage {
    AppFrame parent = AppFrame::kMain;
    MessageForm form = MessageForm::kError;
    std::string text;
    std::string caption;
};

class FakeUI : public AppUI {
public:
    explicit FakeUI(bool recording = true) : recording(recording) {}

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

    // Empties the log and the lists of boxes and dialogs.
    void ClearRecords();

    bool recording;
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

protected:
    void Record(const std::string& line);
    // What every modal box and dialog does once recorded: the loop runs.
    void RunModal();
};
