// The control panel's application object: builds the object graph at start in a fixed order, runs the
// heartbeat from the idle handler, takes the graph down at the end, and is the windows' side of the
// controller (message boxes, dialogs, the control windows and the connection-lost window).
#pragma once

#include "app/AppUI.h"
#include "app/wx/MyFrame.h"
#include "app/wx/wxPluginGUIFrame.h"
#include "platform/InstanceLock.h"

#include <wx/app.h>
#include <wx/weakref.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppController;
class ConnectionLostGUI;
class HandOverQueue;
class CorvaneAC3GUI;
class CorvaneNormalGUI;
class CorvaneShrinkGUI;
class WxMainThreadPoster;
class WxModalEnder;
class WxSignalWatch;

namespace platform {
class MainThreadPoster;
}

namespace world {
class InstalledWorld;
}

namespace MixFileHandOver {
class Server;
}

class CorvaneControlApp : public wxApp, public AppUI {
public:
    static constexpr const char* kVendorName = "Orvalen";
    static constexpr const char* kAppName = "CorvaneControl Deck";
    static constexpr const char* kDuplicateMessage = "Another copy of CorvaneControl Deck is already running.";
    static constexpr const char* kConnectionLostTitle = "FireWire Connection Lost";
    static constexpr const char* kResourceName = "ProjectResources.res";

    CorvaneControlApp();
    ~CorvaneControlApp() override;

    // wxApp
    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    // The parser has printed what was wrong; one line says where the usage is.
    bool OnCmdLineError(wxCmdLineParser& parser) override;
    // The heartbeat; a pass entered from a modal loop inside another only delivers idle events.
    bool ProcessIdle() override;
    // A launch that handed its mix file to the panel already running ends here, quietly, with 0.
    int OnRun() override;

    // The program's name in its own messages.
    static constexpr const char* kProgramName = "corvane-control-deck";

    // Whether the running control panel was started on the simulated world.
    static bool RunsSimulated();
    // `title` as the running panel's windows show it: in the simulated world it says so.
    static wxString WindowTitle(const std::string& title);

    AppController* GetController() const { return mController.get(); }
    MyFrame* GetMainFrame() const { return mMainFrame; }
    MyFrame* GetFloatFrame() const { return mFloatFrame; }
    wxPluginGUIFrame* GetConnectionLostFrame() const { return mConnectionLostFrame; }
    CorvaneNormalGUI* GetNormalGUI() const { return mNormalGUI.get(); }
    CorvaneShrinkGUI* GetShrinkGUI() const { return mShrinkGUI.get(); }
    CorvaneAC3GUI* GetAC3GUI() const { return mAC3GUI.get(); }
    // The single-instance lock's file, in the configuration folder and the runtime folder.
    static constexpr const char* kInstanceLockName = "panel.lock";
    // Standard error's line for a start that could lock no place: each place tried and why it failed.
    static std::string NoLockText(const std::vector<platform::InstanceLock::Attempt>& attempts);
    // Where the resource archive is looked for: beside the executable, else in the installed share folder.
    static std::string FindResourceArchive();

    // AppUI
    bool ShowMessage(AppFrame parent, MessageForm form, const std::string& text, const std::string& caption) override;
    std::optional<std::string> ChooseFile(AppFrame parent, const FileDialogSpec& texts) override;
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

    // A mix file handed over by a second launch: opened as one opened from the desktop, once the file
    // handed over before it is done.
    void OpenFromDesktop(const std::string& path);

    // The command line as the program got it, before the toolkit converts it; main() keeps it here.
    static void KeepCommandLine(int argc, char** argv);
    // A launch while another copy runs: empty when `file` (the bytes the user named) went to the running
    // panel, else the text of the box that says why this launch ends. Waits at most `answerLimit`.
    static std::optional<std::string> SecondLaunchRefusal(const std::string& file,
                                                          std::chrono::milliseconds answerLimit);

private:
    enum class Launch { kFirst, kHandedOver, kRefused };
    // Another copy running: a mix file named on the command line goes to it; else the launch is refused.
    Launch CheckSingleInstance();
    void LoadProjectResources();
    void CreateWindows();
    // Windows first, then the layouts, then the model: each observes or draws through the next.
    void TearDown();
    MyFrame* Frame(AppFrame frame) const;
    // A quit signal (platform::kQuitSignals): every box is ended, and the program then quits as Quit does.
    void OnQuitSignal();
    void QuitAsQuitDoes();
    void LoadHandedOver(const std::string& path);

    std::unique_ptr<AppController> mController;
    std::unique_ptr<CorvaneAC3GUI> mAC3GUI;
    std::unique_ptr<CorvaneShrinkGUI> mShrinkGUI;
    std::unique_ptr<CorvaneNormalGUI> mNormalGUI;
    std::unique_ptr<ConnectionLostGUI> mConnectionLostGUI;
    // Windows belong to wxWidgets; the references clear themselves when a window goes.
    wxWeakRef<MyFrame> mFloatFrame;
    wxWeakRef<MyFrame> mMainFrame;
    wxWeakRef<wxPluginGUIFrame> mConnectionLostFrame;
    std::string mCommandLineFile;
    static std::vector<std::string> sCommandLine;
    bool mSimulate = false;
    std::unique_ptr<world::InstalledWorld> mWorld;
    std::unique_ptr<platform::InstanceLock> mInstanceLock;
    std::unique_ptr<MixFileHandOver::Server> mHandOverServer;
    std::shared_ptr<HandOverQueue> mHandOvers;
    bool mHandedOver = false;
    std::unique_ptr<WxMainThreadPoster> mPoster;
    platform::MainThreadPoster* mPreviousPoster = nullptr; // not owned
    bool mPosterInstalled = false;
    std::unique_ptr<WxModalEnder> mModalEnder;
    std::unique_ptr<WxSignalWatch> mSignals;
    bool mQuitSignalled = false;
    bool mMainLoopStarted = false;
};
