// A stand-in for the windows that asks nothing of a user: every modal question is answered at once (OK and
// Yes, no file chosen, the name kept), only the main window counts as shown, and there is nothing to move.
// For the benchmarks and fuzz targets that run the controller without windows.
#pragma once
#include "app/AppUI.h"

#include <optional>
#include <string>

class SilentUI : public AppUI {
public:
    bool ShowMessage(AppFrame, MessageForm, const std::string&, const std::string&) override { return true; }
    std::optional<std::string> ChooseFile(AppFrame, const FileDialogSpec&) override { return std::nullopt; }
    std::string RunNameDialog(AppFrame, const std::string& name) override { return name; }
    void SelectGUI(AppFrame, bool) override {}
    void AttachGUI(AppFrame) override {}
    void DetachGUI(AppFrame) override {}
    void UpdateHardwareMenu(AppFrame) override {}
    void UpdateADATParameters(AppFrame) override {}
    void UpdateUnitName(AppFrame) override {}
    void SetUnitName(AppFrame, const std::string&) override {}
    bool IsFrameShown(AppFrame frame) override { return frame == AppFrame::kMain; }
    void HandOver(AppFrame, AppFrame) override {}
    void SetTitle(AppFrame, const std::string&) override {}
    void ShowConnectionLost(bool) override {}
    void DeliverIdle() override {}
};
