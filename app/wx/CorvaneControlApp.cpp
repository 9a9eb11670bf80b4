#include "app/wx/CorvaneControlApp.h"

#include "ZEL/PPlugIn.h"
#include "ZEL/PluginGUI.h"
#include "ZEL/ResourceFile.h"
#include "app/AppController.h"
#include "app/AppParameters.h"
#include "app/AppTexts.h"
#include "app/HandOverQueue.h"
#include "app/PowerCallback.h"
#include "app/wx/CNameDialog.h"
#include "app/wx/MixFileHandOver.h"
#include "app/wx/Preferences.h"
#include "platform/wx/WxMainThreadPoster.h"
#include "platform/wx/WxModalEnder.h"
#include "platform/wx/WxSignalWatch.h"
#include "controls/CorvaneGUI.h"
#include "controls/cvRegistry.h"
#include "model/CorvanePlugin.h"
#include "platform/CommandLine.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "platform/SimulatedWorld.h"
#include "unit/DebugLog.h"
#include "world/World.h"

#include <wx/cmdline.h>
#include <wx/filedlg.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

constexpr const char* kInstallFolder = "/../share/corvane-control-deck/";
constexpr int kNameDialogWidth = 400;
constexpr int kNameDialogHeight = 300;

constexpr long kFloatStyle = wxCAPTION | wxSTAY_ON_TOP | wxCLOSE_BOX | wxSYSTEM_MENU | wxFRAME_TOOL_WINDOW;
constexpr long kMainStyle = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX;
constexpr long kConnectionLostStyle = wxCAPTION | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW;
// The dialog is transient for the active frame, so it stays above the floating window.
constexpr long kNameDialogStyle = wxCAPTION | wxTAB_TRAVERSAL | wxCLOSE_BOX | wxSYSTEM_MENU;

// A text holding a file name as the user gave it: UTF-8 when it is, else each byte as a character, so a
// name the locale cannot read still shows.
wxString BoxText(const std::string& text)
{
    const wxString utf8 = wxString::FromUTF8(text.c_str(), text.size());
    return utf8.empty() && !text.empty() ? wxString::From8BitData(text.c_str(), text.size()) : utf8;
}

long MessageStyle(MessageForm form)
{
    switch (form) {
    case MessageForm::kError:
        return wxOK | wxICON_ERROR;
    case MessageForm::kRefusal:
        return wxOK | wxCENTRE;
    case MessageForm::kQuestion:
        return wxYES_NO;
    case MessageForm::kNotice:
        break;
    }
    return wxOK;
}

} // namespace

CorvaneControlApp::CorvaneControlApp() = default;

CorvaneControlApp::~CorvaneControlApp()
{
    TearDown();
}

void CorvaneControlApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    parser.AddParam("filename", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
    parser.AddSwitch("", platform::kSimulateSwitch, "run on the simulated unit");
}

bool CorvaneControlApp::OnCmdLineError(wxCmdLineParser& /*parser*/)
{
    platform::PrintHelpHint(kProgramName, stderr);
    return false;
}

std::vector<std::string> CorvaneControlApp::sCommandLine;

void CorvaneControlApp::KeepCommandLine(int argc, char** argv)
{
    sCommandLine.assign(argv, argv + argc);
}

bool CorvaneControlApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (parser.GetParamCount() > 0) {
        mCommandLineFile = std::string(parser.GetParam(0).fn_str());
    } else {
        // The toolkit drops a word it cannot convert in the locale before the parser sees it; a file name
        // is bytes all the same.
        std::vector<const char*> words;
        for (const std::string& word : sCommandLine)
            words.push_back(word.c_str());
        const std::string dropped = platform::DroppedFileName(
            static_cast<int>(words.size()), words.data(), [](const char* word) { return bool(wxConvLocal.cMB2WC(word)); });
        if (!dropped.empty())
            mCommandLineFile = dropped;
    }
    mSimulate = parser.Found(platform::kSimulateSwitch);
    return true;
}

bool CorvaneControlApp::RunsSimulated()
{
    const auto* app = dynamic_cast<CorvaneControlApp*>(wxTheApp);
    return app && app->mWorld && app->mWorld->Simulated();
}

wxString CorvaneControlApp::WindowTitle(const std::string& title)
{
    const auto* app = dynamic_cast<CorvaneControlApp*>(wxTheApp);
    const std::string shown = app && app->mWorld ? app->mWorld->WindowTitle(title) : title;
    return wxString::From8BitData(shown.c_str(), shown.size());
}

CorvaneControlApp::Launch CorvaneControlApp::CheckSingleInstance()
{
    mInstanceLock = std::make_unique<platform::InstanceLock>();
    const int error = mInstanceLock->Take(kInstanceLockName);
    if (error != EWOULDBLOCK) {
        // Where no place could be locked, nothing can tell whether another copy runs: this one runs all
        // the same, and says what it could not check.
        if (error != 0) {
            std::fprintf(stderr, "%s: %s\n", kProgramName, NoLockText(mInstanceLock->Attempts()).c_str());
            std::fflush(stderr);
            mInstanceLock.reset();
        }
        return Launch::kFirst;
    }
    mInstanceLock.reset();
    const std::optional<std::string> refusal = SecondLaunchRefusal(mCommandLineFile, MixFileHandOver::kAnswerLimit);
    mCommandLineFile.clear();
    if (!refusal)
        return Launch::kHandedOver;
    // No window exists yet, so the box has no parent.
    wxMessageBox(BoxText(*refusal), "Error", wxOK | wxICON_ERROR, nullptr);
    return Launch::kRefused;
}

std::string CorvaneControlApp::NoLockText(const std::vector<platform::InstanceLock::Attempt>& attempts)
{
    std::string text = AppTexts::kNoInstanceLock;
    for (size_t i = 0; i < attempts.size(); ++i)
        text += (i == 0 ? "\"" : "; \"") + attempts[i].place + "\": " + attempts[i].reason;
    return text + AppTexts::kNoInstanceLockEnd;
}

std::optional<std::string> CorvaneControlApp::SecondLaunchRefusal(const std::string& file,
                                                                  std::chrono::milliseconds answerLimit)
{
    if (file.empty())
        return std::string(kDuplicateMessage);
    const MixFileHandOver::HandOverResult result = MixFileHandOver::HandToRunningPanel(file, answerLimit);
    if (result.kind == MixFileHandOver::HandOverResult::Kind::kTaken)
        return std::nullopt;
    return MixFileHandOver::RefusalText(file, result);
}

std::string CorvaneControlApp::FindResourceArchive()
{
    const std::string dir = platform::ExecutableDir();
    if (dir.empty())
        return std::string();
    for (const std::string& path : {dir + "/" + kResourceName, dir + kInstallFolder + kResourceName}) {
        if (wxFileName::FileExists(wxString::FromUTF8(path)))
            return path;
    }
    return std::string();
}

void CorvaneControlApp::LoadProjectResources()
{
    // Without the archive the layouts still build and work, only blank.
    const std::string path = FindResourceArchive();
    if (!path.empty())
        g_Resources.Load(path.c_str());
}

bool CorvaneControlApp::OnInit()
{
    SetVendorName(kVendorName);
    SetAppName(kAppName);
    if (!wxApp::OnInit())
        return false;
    // Before anything that can show a box. The old watch goes first: it gives the signals back their
    // earlier dispositions.
    mQuitSignalled = false;
    mMainLoopStarted = false;
    mSignals.reset();
    mModalEnder = std::make_unique<WxModalEnder>();
    mSignals = std::make_unique<WxSignalWatch>(platform::kQuitSignals, platform::kQuitSignalsUnlessIgnored,
                                               [this](int) { OnQuitSignal(); });

    {
        std::unique_ptr<wxFileConfig> config = Preferences::Open();
        DebugLog::SetMode(Preferences::LogModeFor(Preferences::ReadLogDest(*config)));
    }

    switch (CheckSingleInstance()) {
    case Launch::kFirst:
        break;
    case Launch::kHandedOver:
        mHandedOver = true;
        return true;
    case Launch::kRefused:
        return false;
    }

    mPoster = std::make_unique<WxMainThreadPoster>();
    mPreviousPoster = platform::SetMainThread(mPoster.get());
    mPosterInstalled = true;
    // Before the unit manager starts discovery; its arrivals are posted to the main thread. The old world
    // goes first: it puts back what was installed before it.
    mWorld.reset();
    mWorld = world::InstallWorld(world::Program::ControlPanel, mSimulate,
                                 [](const std::string& line) { DebugLog::Print(line.c_str()); });
    if (const std::string line = mWorld->StartLine(kProgramName); !line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
    // Never removed: the notifications last as long as the program.
    platform::GetPowerNotifications().Register(PowerCallback, nullptr);

    LoadProjectResources();
    RegisterCorvaneControls();

    mController = std::make_unique<AppController>(*this);
    if (!mCommandLineFile.empty())
        mController->SetCommandLineFile(mCommandLineFile);
    mController->CreateModel();

    CorvanePlugin* plugin = mController->GetPlugin();
    mAC3GUI = std::make_unique<CorvaneAC3GUI>(plugin);
    mShrinkGUI = std::make_unique<CorvaneShrinkGUI>(plugin);
    mNormalGUI = std::make_unique<CorvaneNormalGUI>(plugin);

    mController->CreateFacade(mNormalGUI.get());
    mController->LoadStartupFile();

    CreateWindows();

    mController->ShowFirstState();
    mHandOvers = std::make_shared<HandOverQueue>([this](const std::string& path) { LoadHandedOver(path); });
    // Without a fit place for the socket, later launches are refused as a second copy.
    mHandOverServer = std::make_unique<MixFileHandOver::Server>([this](const std::string& path) { OpenFromDesktop(path); });
    if (!mHandOverServer->Start())
        mHandOverServer.reset();
    return true;
}

int CorvaneControlApp::OnRun()
{
    if (mHandedOver)
        return 0;
    mMainLoopStarted = true;
    // A signal during the start: the quit it asked for waited for the loop.
    if (mQuitSignalled)
        CallAfter([this] { QuitAsQuitDoes(); });
    return wxApp::OnRun();
}

void CorvaneControlApp::OnQuitSignal()
{
    // A box left up would hold the program in its loop; its caller sees it cancelled, as if closed.
    mQuitSignalled = true;
    if (mModalEnder)
        mModalEnder->EndAll();
    // Once the boxes' callers are back in the loop, not from inside them.
    CallAfter([this] { QuitAsQuitDoes(); });
}

void CorvaneControlApp::QuitAsQuitDoes()
{
    if (!mMainLoopStarted)
        return;
    // Closing the control window, as Quit does, freezes the model, so the shut-down saves the unit's defaults.
    if (MyFrame* frame = mMainFrame ? mMainFrame.get() : mFloatFrame.get())
        frame->Close(true);
    else
        ExitMainLoop();
}

void CorvaneControlApp::OpenFromDesktop(const std::string& path)
{
    // The queue outlives a teardown run from inside one of its loads.
    if (std::shared_ptr<HandOverQueue> queue = mHandOvers)
        queue->Offer(path);
}

void CorvaneControlApp::LoadHandedOver(const std::string& path)
{
    if (!mController)
        return;
    // As a document opened into a running application: its window comes forward, restored.
    if (MyFrame* frame = Frame(IsFrameShown(AppFrame::kFloat) ? AppFrame::kFloat : AppFrame::kMain))
        frame->BringForward();
    mController->OpenMixFileFromDesktop(path);
}

void CorvaneControlApp::CreateWindows()
{
    PPlugIn* facade = mController->GetFacade();
    mFloatFrame =
        new MyFrame(*mController, facade, mNormalGUI.get(), mShrinkGUI.get(), mAC3GUI.get(), kFloatStyle, nullptr);
    mMainFrame =
        new MyFrame(*mController, facade, mNormalGUI.get(), mShrinkGUI.get(), mAC3GUI.get(), kMainStyle, mFloatFrame);
    mFloatFrame->SelectGUI(false);
    mMainFrame->SelectGUI(false);

    MyFrame* shown = mMainFrame;
    MyFrame* hidden = mFloatFrame;
    if (facade->GetParameter(AppParam::kFloatWindowMode) > 0.0f)
        std::swap(shown, hidden);
    // Both windows were given the layout while they were built; only the one shown keeps drawing it.
    hidden->DetachGUI();
    hidden->Show(false);
    shown->Show(true);
    shown->AttachGUI();
    SetTopWindow(mMainFrame);

    mConnectionLostGUI = std::make_unique<ConnectionLostGUI>(mController->GetPlugin());
    mConnectionLostFrame =
        new wxPluginGUIFrame(mFloatFrame, wxID_ANY, WindowTitle(kConnectionLostTitle), kConnectionLostStyle, false);
    mConnectionLostFrame->SetPluginGUI(mConnectionLostGUI.get());
}

int CorvaneControlApp::OnExit()
{
    if (mController && mController->BeginExit()) {
        TearDown();
    }
    return 0;
}

void CorvaneControlApp::TearDown()
{
    mHandOverServer.reset();
    if (mHandOvers) {
        mHandOvers->Stop();
        mHandOvers.reset();
    }
    // Deleting either control window deletes its partner and the connection-lost window with it.
    if (MyFrame* frame = mMainFrame ? mMainFrame.get() : mFloatFrame.get())
        delete frame;
    if (wxPluginGUIFrame* frame = mConnectionLostFrame.get())
        delete frame;
    mNormalGUI.reset();
    mAC3GUI.reset();
    mShrinkGUI.reset();
    mConnectionLostGUI.reset();
    if (mController) {
        mController->DestroyModel();
        mController.reset();
    }
    mWorld.reset();
    if (mPosterInstalled) {
        platform::SetMainThread(mPreviousPoster);
        mPosterInstalled = false;
    }
    mInstanceLock.reset();
    mCommandLineFile.clear();
}

bool CorvaneControlApp::ProcessIdle()
{
    if (!mController)
        return wxApp::ProcessIdle();
    return mController->ProcessIdle();
}

void CorvaneControlApp::DeliverIdle()
{
    wxApp::ProcessIdle();
}

MyFrame* CorvaneControlApp::Frame(AppFrame frame) const
{
    return frame == AppFrame::kFloat ? mFloatFrame.get() : mMainFrame.get();
}

bool CorvaneControlApp::ShowMessage(AppFrame parent, MessageForm form, const std::string& text,
                                    const std::string& caption)
{
    // Once the program ends on a signal no box comes up (a failed save at the quit, say); standard error,
    // which the journal keeps, has the text instead.
    if (mModalEnder && mModalEnder->Ending()) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, text.c_str());
        std::fflush(stderr);
    }
    // A box that names the program says, as its windows do, when the unit is the simulated one.
    const wxString shownCaption = caption == AppController::kProgramName ? WindowTitle(caption) : BoxText(caption);
    const int answer = wxMessageBox(BoxText(text), shownCaption, MessageStyle(form), Frame(parent));
    return answer == wxOK || answer == wxYES;
}

std::optional<std::string> CorvaneControlApp::ChooseFile(AppFrame parent, const FileDialogSpec& texts)
{
    const long style = texts.save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxFileDialog dialog(Frame(parent), texts.message, wxString(), texts.defaultFile, texts.wildcard, style);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return std::string(dialog.GetPath().fn_str());
}

std::string CorvaneControlApp::RunNameDialog(AppFrame parent, const std::string& name)
{
    CNameDialog dialog(Frame(parent), wxString::From8BitData(name.c_str(), name.size()), CNameDialog::kDialogId,
                       wxDefaultPosition, wxSize(kNameDialogWidth, kNameDialogHeight), kNameDialogStyle);
    dialog.SetTitle(WindowTitle(dialog.GetTitle().ToStdString()));
    dialog.ShowModal();
    const wxCharBuffer bytes = dialog.GetName().To8BitData();
    return std::string(bytes.data(), bytes.length());
}

void CorvaneControlApp::SelectGUI(AppFrame frame, bool attach)
{
    if (MyFrame* window = Frame(frame))
        window->SelectGUI(attach);
}

void CorvaneControlApp::AttachGUI(AppFrame frame)
{
    if (MyFrame* window = Frame(frame))
        window->AttachGUI();
}

void CorvaneControlApp::DetachGUI(AppFrame frame)
{
    if (MyFrame* window = Frame(frame))
        window->DetachGUI();
}

void CorvaneControlApp::UpdateHardwareMenu(AppFrame frame)
{
    if (MyFrame* window = Frame(frame))
        window->UpdateHardwareMenu();
}

void CorvaneControlApp::UpdateADATParameters(AppFrame frame)
{
    if (MyFrame* window = Frame(frame))
        window->UpdateADATParameters();
}

void CorvaneControlApp::UpdateUnitName(AppFrame frame)
{
    if (MyFrame* window = Frame(frame))
        window->UpdateUnitName();
}

void CorvaneControlApp::SetUnitName(AppFrame frame, const std::string& name)
{
    if (MyFrame* window = Frame(frame))
        window->SetUnitName(name);
}

bool CorvaneControlApp::IsFrameShown(AppFrame frame)
{
    MyFrame* window = Frame(frame);
    return window && window->IsShown();
}

void CorvaneControlApp::HandOver(AppFrame from, AppFrame to)
{
    MyFrame* source = Frame(from);
    MyFrame* target = Frame(to);
    if (source && target)
        MyFrame::HandOver(source, target);
}

void CorvaneControlApp::SetTitle(AppFrame frame, const std::string& title)
{
    if (MyFrame* window = Frame(frame))
        window->SetTitle(WindowTitle(title));
}

void CorvaneControlApp::ShowConnectionLost(bool show)
{
    wxPluginGUIFrame* frame = mConnectionLostFrame.get();
    if (!frame)
        return;
    if (show && !frame->IsShown())
        frame->Centre(wxBOTH);
    frame->Show(show);
}
