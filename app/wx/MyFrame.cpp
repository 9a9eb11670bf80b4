/*
 * Runs one of two paired frames that take turns showing the same mixer layout, and turns menu
 * commands into calls on the controller. A parameter change reaches ParameterChanged, which hands
 * the mixer to the partner, chooses a layout again or opens the unit menu. The two frames point at
 * each other through mPartner and keep their own mCurrentLayout, which SelectGUI changes for both.
 * A layout has one port and one observing frame at a time, so DetachGUI comes before the other
 * frame's AttachGUI. Separate size handling holds the client area at the layout's size, also
 * across minimising and restoring.
 */
#include "app/wx/MyFrame.h"

#include "ZEL/PPlugIn.h"
#include "app/AppController.h"
#include "app/AppParameters.h"
#include "app/AppTexts.h"
#include "app/FramePlacement.h"
#include "app/LayoutChoice.h"
#include "app/UnitAvailability.h"
#include "app/UpdaterLaunch.h"
#include "app/WindowReaction.h"
#include "app/wx/CorvaneControlApp.h"
#include "app/wx/Preferences.h"
#include "controls/CorvaneGUI.h"
#include "platform/Paths.h"
#include "platform/CommandLine.h"
#include "platform/wx/WxWebPage.h"

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstdio>
#include <memory>

namespace {

constexpr const char* kAboutClosingLine = "CorvaneControl Deck for Linux";
constexpr const char* kSupportPath = "/answerbase/category.php?id=4";
constexpr const char* kDownloadsPath = "/downloads";
// A window manager that keeps refusing the layout's size is not asked again and again.
constexpr int kMaxSizeCorrections = 3;

} // namespace

// The range entries need consecutive ids: 4 and 5 for the two modes, 9 to 25 for the units, which
// makes room for 17 units.
wxBEGIN_EVENT_TABLE(MyFrame, wxPluginGUIFrame)
    EVT_MENU(wxID_ABOUT, MyFrame::OnAbout)
    EVT_MENU(wxID_EXIT, MyFrame::OnQuit)
    EVT_MENU(MyFrame::kUpdatesDownloadsId, MyFrame::OnUpdatesDownloads)
    EVT_MENU(MyFrame::kOnlineSupportId, MyFrame::OnOnlineSupport)
    EVT_MENU_RANGE(MyFrame::kMixingId, MyFrame::kTrackingId, MyFrame::OnStandaloneMode)
    EVT_MENU(MyFrame::kDisableADATsId, MyFrame::OnDisableADATs)
    EVT_MENU(MyFrame::kUpdateFirmwareId, MyFrame::OnUpdateFirmware)
    EVT_MENU(MyFrame::kHardwareMonitoringId, MyFrame::OnHardwareMonitoring)
    EVT_SET_FOCUS(MyFrame::OnSetFocus)
    EVT_CLOSE(MyFrame::OnFrameClose)
    EVT_ICONIZE(MyFrame::OnIconize)
    EVT_SIZE(MyFrame::OnSize)
    EVT_MENU_RANGE(MyFrame::kFirstUnitId, MyFrame::kLastUnitId, MyFrame::OnSelectUnit)
wxEND_EVENT_TABLE()

MyFrame::MyFrame(AppController& controller, PPlugIn* facade, CorvaneGUI* normal, CorvaneGUI* shrink,
                 CorvaneGUI* ac3, long style, MyFrame* partner)
    : wxPluginGUIFrame(nullptr, 0, CorvaneControlApp::WindowTitle(kTitle), style, true), mController(&controller),
      mNormalLayout(normal), mShrinkLayout(shrink), mAC3Layout(ac3)
{
    BuildMenus();
    // Set before SelectGUI, which reads "Shrink Mode" through the facade; without one GetParameter
    // answers 0.
    mFacade = facade;
    SelectGUI(false);
    wxPluginGUIFrame::SetPluginGUI(mCurrentLayout);
    // Linked last, so the SelectGUI call above saw no partner, and building the second window
    // leaves the first one's current layout alone.
    if (partner) {
        mPartner = partner;
        partner->mPartner = this;
    }
}

MyFrame::~MyFrame()
{
    // Detaching needs the layout, so it comes first. From the next line on, SetParameter does
    // nothing and GetParameter gives 0.
    DetachGUI();
    mFacade = nullptr;
    if (mPartner) {
        // Both links are cut before the delete: the partner's destructor runs this same code and
        // would otherwise delete this window a second time.
        MyFrame* partner = mPartner;
        partner->mPartner = nullptr;
        mPartner = nullptr;
        delete partner;
    }
}

void MyFrame::BuildMenus()
{
    mHelpMenu = new wxMenu;
    mHelpMenu->Append(wxID_ABOUT, "&About CorvaneControl Deck");
    mHelpMenu->Append(kOnlineSupportId, "Online &Support");
    // The doubled ampersand shows as a single one; one alone would mark a shortcut letter.
    mHelpMenu->Append(kUpdatesDownloadsId, "&Updates && downloads");

    mModeMenu = new wxMenu;
    mModeMenu->AppendRadioItem(kMixingId, "Mixing");
    mModeMenu->AppendRadioItem(kTrackingId, "Tracking");

    mHelpMenu->Append(wxID_EXIT, "Quit");

    auto* bar = new wxMenuBar;
    bar->Append(mHelpMenu, "Help");
    mHardwareMenu = new wxMenu;
    bar->Append(mHardwareMenu, "Hardware");
    mHardwareMenu->Append(kUpdateFirmwareId, "Update Firmware...");
    mHardwareMenu->AppendCheckItem(kDisableADATsId, "&Disable ADATs for better CPU usage");
    mHardwareMenu->AppendSeparator();
    mHardwareMenu->AppendSubMenu(mModeMenu, "Standalone &Mode");
    SetMenuBar(bar);
    mHardwareMenu->AppendCheckItem(kHardwareMonitoringId, "Hardware &Monitoring");
}

float MyFrame::GetParameter(int index) const
{
    return mFacade ? mFacade->GetParameter(index) : 0.0f;
}

void MyFrame::SetParameter(int index, float normalised)
{
    if (mFacade)
        mFacade->SetParameter(index, normalised);
}

int MyFrame::ChooseLayout(int rateHz, float shrinkMode)
{
    return LayoutChoice::For(rateHz, shrinkMode);
}

bool MyFrame::IsHighSampleRate()
{
    // Strictly above: a unit running exactly at the limit does not count as high-rate.
    return mController->UnitSampleRate() > kHighRateLimit;
}

void MyFrame::SelectGUI(bool attach)
{
    // The order must match ChooseLayout's numbers: 0 is the normal layout, 1 the shrink layout, 2
    // the AC3 layout.
    CorvaneGUI* const layouts[] = {mNormalLayout, mShrinkLayout, mAC3Layout};
    CorvaneGUI* chosen = layouts[ChooseLayout(mController->UnitSampleRate(), GetParameter(AppParam::kShrinkMode))];
    // Both callbacks work on mCurrentLayout, so the detach has to run while it still holds the old
    // layout and the attach once it holds the new one. Without a partner there is no second
    // pointer to change.
    LayoutChoice::Switch(mCurrentLayout, mPartner ? &mPartner->mCurrentLayout : nullptr, chosen, attach,
                         [this] { DetachGUI(); }, [this] { AttachGUI(); });
}

void MyFrame::AttachGUI()
{
    if (!mCurrentLayout)
        return;
    // The partner gets the same client size now. If it is minimised, its DoSetClientSize keeps the
    // size until it is restored.
    if (mPartner) {
        int width = 0;
        int height = 0;
        mCurrentLayout->GetSize(&width, &height);
        mPartner->SetClientSize(width, height);
    }
    wxPluginGUIFrame::SetPluginGUI(mCurrentLayout);
    mCurrentLayout->GetPlugin()->AddObserver(this);
    // A detached window does not hear the plugin, so the name and the menu ticks may be out of
    // date by now and are read afresh from the controller.
    UpdateUnitName();
    UpdateHardwareMenu();
    UpdateADATParameters();
    UpdateMonitoringMenu();
    // The item is looked up first because wxMenuBar::Enable asserts on an id it does not hold.
    if (wxMenuBar* bar = GetMenuBar(); bar && bar->FindItem(wxID_EXIT))
        bar->Enable(wxID_EXIT, true);
}

// mCurrentLayout keeps its value here; only the observer, the port and the frame's link to the
// layout go. A later AttachGUI can therefore bring the same layout back.
void MyFrame::DetachGUI()
{
    if (mCurrentLayout) {
        mCurrentLayout->GetPlugin()->RemoveObserver(this);
        mCurrentLayout->SetPort(nullptr);
    }
    wxPluginGUIFrame::SetPluginGUI(nullptr);
}

void MyFrame::UpdateHardwareMenu()
{
    if (mHardwareMenu) {
        mHardwareMenu->Enable(kDisableADATsId, mController->IsModelXL());
        mHardwareMenu->Check(kDisableADATsId, mController->IsReducedAVCModel());
    }
    // These are radio items, so checking one clears the other.
    mModeMenu->Check(mController->IsTrackMode() ? kTrackingId : kMixingId, true);
}

void MyFrame::UpdateADATParameters()
{
    mController->SetAvailabilityFromUnit();
}

void MyFrame::UpdateMonitoringMenu()
{
    if (mHardwareMenu)
        mHardwareMenu->Check(kHardwareMonitoringId, mController->GetHardwareMonitoring());
}

void MyFrame::UpdateUnitName()
{
    std::string name;
    if (GetUnitName(name))
        SetUnitName(name);
}

bool MyFrame::GetUnitName(std::string& name)
{
    return mController->GetUnitName(name);
}

void MyFrame::SetUnitName(const std::string& name)
{
    if (mCurrentLayout)
        mCurrentLayout->SetUnitName(name);
}

wxRect MyFrame::HandOverRect(const wxRect& source, int targetHeight)
{
    const FrameRect place = HandOverPlacement({source.x, source.y, source.width, source.height}, targetHeight);
    return wxRect(place.x, place.y, place.width, place.height);
}

void MyFrame::PlaceLike(wxFrame* from, wxFrame* to)
{
    const wxRect place = HandOverRect(from->GetRect(), to->GetSize().y);
    // The outer size sets the position and a first size. The client size follows because two
    // frames with different borders or title bars would give the layout different room at the same
    // outer size.
    to->SetSize(place.x, place.y, place.width, place.height, wxSIZE_AUTO);
    to->SetClientSize(from->GetClientSize());
}

void MyFrame::HandOver(wxFrame* from, wxFrame* to)
{
    PlaceLike(from, to);
    from->Show(false);
    to->Show(true);
}

void MyFrame::BringForward()
{
    if (IsIconized())
        Iconize(false);
    Raise();
}

void MyFrame::DoSetClientSize(int width, int height)
{
    if (IsIconized()) {
        // Of several sizes set while minimised, the last one counts.
        mRestoreClientSize = wxSize(width, height);
        return;
    }
    // A size set on an open window replaces one still kept, so a later restore cannot bring the
    // old one back.
    mRestoreClientSize = wxDefaultSize;
    wxPluginGUIFrame::DoSetClientSize(width, height);
}

void MyFrame::OnIconize(wxIconizeEvent& event)
{
    event.Skip();
    // Each minimise or restore allows a full new set of corrections.
    mSizeCorrections = 0;
    if (event.IsIconized() || mRestoreClientSize == wxDefaultSize)
        return;
    const wxSize size = mRestoreClientSize;
    // This call also clears the kept size. Should the window still count as minimised here, the
    // size is simply kept again.
    DoSetClientSize(size.x, size.y);
}

void MyFrame::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize wanted = LayoutClientSize();
    if (wanted == wxDefaultSize || IsIconized())
        return;
    if (GetClientSize() == wanted) {
        mSizeCorrections = 0;
        return;
    }
    // The user cannot resize these windows; a restore can still settle one at another size than was asked
    // (the menu bar's width alone has been seen). The window shows its layout whole.
    if (mSizeCorrections >= kMaxSizeCorrections)
        return;
    // Counted when asked for, not when it succeeds: with a limit of 3, three size events at a
    // wrong size each ask once and the fourth asks no more. Reaching the wanted size starts the
    // count again.
    ++mSizeCorrections;
    // Put off until this size event is done, so that setting a size does not nest inside it. By
    // then the layout may be detached or changed, or the window minimised, so everything is
    // checked again.
    CallAfter([this] {
        const wxSize size = LayoutClientSize();
        if (size != wxDefaultSize && !IsIconized() && GetClientSize() != size)
            SetClientSize(size);
    });
}

wxSize MyFrame::LayoutClientSize()
{
    PluginGUI* layout = GetPluginGUI();
    if (!layout)
        return wxDefaultSize;
    int width = 0;
    int height = 0;
    layout->GetSize(&width, &height);
    return wxSize(width, height);
}

void MyFrame::HandOverToPartner()
{
    if (!mPartner)
        return;
    MyFrame* partner = mPartner;
    // Placing comes first, while this window still has its size and position. DetachGUI must come
    // before the partner's AttachGUI: both use the same layout, and detaching afterwards would
    // take away the port the partner had just given it.
    PlaceLike(this, partner);
    DetachGUI();
    Show(false);
    partner->Show(true);
    partner->AttachGUI();
}

void MyFrame::ParameterChanged(int index)
{
    switch (ReactToParameter(index, mFacade)) {
    case WindowReaction::kHandOver:
        HandOverToPartner();
        break;
    case WindowReaction::kSelectLayout:
        SelectGUI(true);
        break;
    case WindowReaction::kUnitMenu:
        ShowUnitMenu();
        break;
    case WindowReaction::kNone:
        break;
    }
}

void MyFrame::ShowUnitMenu()
{
    wxMenu menu;
    int id = kFirstUnitId;
    for (const AppController::UnitMenuItem& item : mController->UnitMenuItems()) {
        // Unit names are 8-bit, so each byte becomes one character; reading them as UTF-8 could
        // fail on bytes above 127. Ids count up from kFirstUnitId in the controller's order, which
        // OnSelectUnit relies on.
        menu.AppendRadioItem(id, wxString::From8BitData(item.name.c_str(), item.name.size()), wxString());
        if (item.current)
            menu.Check(id, true);
        ++id;
    }
    // The menu comes up at the pointer.
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
}

std::string MyFrame::AboutText(const FirmwareInfo* firmware)
{
    char line[128];
    // The project's version, which --version gives too.
    std::snprintf(line, sizeof line, "CorvaneControl Deck Version %s.%s\n\n", platform::ProjectVersionMajorMinor(),
                  platform::ProjectVersionBuild());
    // Copied out here because the firmware line below reuses the buffer. An XL with major 1, minor
    // 2, build 3 adds "Corvane Deck XL firmware Version 1.2.3".
    std::string text = line;
    if (firmware) {
        text += firmware->xl ? "Corvane Deck XL" : "Corvane Deck SL";
        std::snprintf(line, sizeof line, " firmware Version %u.%u.%u\n", unsigned(firmware->major),
                      unsigned(firmware->minor), unsigned(firmware->build));
        text += line;
    } else {
        text += "No Corvane Deck connected\n";
    }
    text += "\n\n";
    text += kAboutClosingLine;
    return text;
}

std::string MyFrame::WebAddress(const char* path)
{
    // The page paths begin with a slash, so all slashes at the end of the setting are dropped: a
    // server ending in "//" plus "/downloads" keeps just one between them.
    std::string server = Preferences::ReadWebServer();
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    return server + path;
}

void MyFrame::OnAbout(wxCommandEvent& /*event*/)
{
    FirmwareInfo firmware;
    // The build number is passed first, unlike the order in FirmwareInfo. When the call fails,
    // AboutText gets null and the numbers are not shown.
    const bool known = mController->GetFirmwareVersion(firmware.build, firmware.major, firmware.minor);
    firmware.xl = mController->IsModelXL();
    wxMessageBox(wxString::FromUTF8(AboutText(known ? &firmware : nullptr)), CorvaneControlApp::WindowTitle(kTitle),
                 wxOK | wxICON_INFORMATION, this);
}

void MyFrame::OnQuit(wxCommandEvent& /*event*/)
{
    // A forced close still goes through OnFrameClose, so the model is frozen on this way out too.
    Close(true);
}

void MyFrame::OpenURL(const std::string& address)
{
    // A failure shows nothing; the log says which page did not open.
    if (!OpenWebPage(address))
        AppController::Log("MyFrame::OpenURL() : no browser could be started for " + std::string(address.c_str()) +
                           "\n");
}

void MyFrame::OnOnlineSupport(wxCommandEvent& /*event*/)
{
    OpenURL(WebAddress(kSupportPath));
}

void MyFrame::OnUpdatesDownloads(wxCommandEvent& /*event*/)
{
    OpenURL(WebAddress(kDownloadsPath));
}

void MyFrame::OnStandaloneMode(wxCommandEvent& event)
{
    mModeMenu->Check(event.GetId(), true);
    mController->SetTrackMode(event.GetId() == kTrackingId);
}

void MyFrame::OnDisableADATs(wxCommandEvent& /*event*/)
{
    // The new state is the opposite of what the controller holds, not of the menu tick, which wx
    // has already flipped; the tick is then set to agree.
    const bool reduce = !mController->IsReducedAVCModel();
    const UnitAvailability unit = mController->AvailabilityFor(reduce);
    if (mHardwareMenu)
        mHardwareMenu->Check(kDisableADATsId, reduce);
    SetParameter(AppParam::kADAT1Available, unit.adat1);
    SetParameter(AppParam::kADAT2Available, unit.adat2);
    SetParameter(AppParam::kSyncLocked, 0.0f);
    mController->SetReducedAVCModel(reduce);
    SelectGUI(true);
}

void MyFrame::OnHardwareMonitoring(wxCommandEvent& /*event*/)
{
    mController->SetHardwareMonitoring(!mController->GetHardwareMonitoring());
    // The tick is read back from the controller, so it shows the state held there rather than the
    // one asked for.
    UpdateMonitoringMenu();
}

void MyFrame::OnUpdateFirmware(wxCommandEvent& /*event*/)
{
    // The updater is built beside this program. Without it nothing happens and the unit stays open.
    const std::string dir = platform::ExecutableDir();
    // With an empty folder the path below would become "/corvane-deck-updater", at the root of the
    // file system.
    if (dir.empty())
        return;
    const std::string path = dir + "/" + kUpdaterProgram;
    if (!wxFileName::IsFileExecutable(wxString::FromUTF8(path)))
        return;
    // Zero means the updater started, and only then does the window close; on an error the user
    // gets a message and the panel stays open.
    if (const int error = mController->StartUpdater(path, CorvaneControlApp::RunsSimulated()); error != 0) {
        wxMessageBox(wxString::FromUTF8(UpdaterStartFailedText(error)), AppTexts::kErrorCaption,
                     wxOK | wxICON_ERROR, this);
        return;
    }
    Close(true);
}

void MyFrame::OnSelectUnit(wxCommandEvent& event)
{
    // Undoes the numbering of ShowUnitMenu: the third item has id 11, and 11 - 9 gives index 2.
    mController->SelectUnit(unsigned(event.GetId() - kFirstUnitId));
}

void MyFrame::OnSetFocus(wxFocusEvent& /*event*/)
{
}

void MyFrame::OnFrameClose(wxCloseEvent& /*event*/)
{
    // Going, the windows take their layouts' ports back, and the controls then write parameters: the
    // model is frozen first, so the defaults file gets what the user left.
    mController->FreezeForExit();
    // Destroy deletes a top-level window later, once pending events are handled, so this handler
    // can still return into it. The destructor then takes the partner along.
    Destroy();
}
