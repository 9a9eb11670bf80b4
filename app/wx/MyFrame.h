// One of the two control windows (the main window and the floating tool window): the menus, the choice of
// mixer layout by sample rate and window-mode parameters, attaching and detaching it, and the hand-over of
// the mixer to the partner window. Destroying either window destroys both.
#pragma once

#include "app/LayoutChoice.h"
#include "app/wx/wxPluginGUIFrame.h"
#include "model/Plugin.h"

#include <cstdint>
#include <string>

class AppController;
class CorvaneGUI;
class PPlugIn;
class wxMenu;

class MyFrame : public wxPluginGUIFrame, public Plugin::ParameterObserver {
public:
    enum MenuId : int {
        kOnlineSupportId = 1,
        kUpdatesDownloadsId = 2,
        kStandaloneModeId = 3,
        kMixingId = 4,
        kTrackingId = 5,
        kDisableADATsId = 6,
        kUpdateFirmwareId = 7,
        kHardwareMonitoringId = 8,
        kFirstUnitId = 9,
        kLastUnitId = 25,
    };

    // The high-rate layout above this rate, in Hz.
    static constexpr int kHighRateLimit = LayoutChoice::kHighRateLimit;
    static constexpr const char* kTitle = "CorvaneControl Deck";
    static constexpr const char* kUpdaterProgram = "corvane-deck-updater";

    // Nothing passed in is owned; the window reads and changes the unit only through `controller`. The
    // first window is made without a partner; the second names it. The window chooses its layout and lends
    // it its port, but does not observe the plugin until attached.
    MyFrame(AppController& controller, PPlugIn* facade, CorvaneGUI* normal, CorvaneGUI* shrink, CorvaneGUI* ac3,
            long style, MyFrame* partner);
    ~MyFrame() override;

    // Chooses the layout for the rate and "Shrink Mode"; a new choice detaches, is shared with the partner
    // and, with `attach`, is attached here.
    void SelectGUI(bool attach);
    void AttachGUI();
    void DetachGUI();

    void UpdateHardwareMenu();
    void UpdateADATParameters();
    void UpdateMonitoringMenu();
    void UpdateUnitName();
    // The current unit's name (8-bit, as the unit holds it); false leaves `name` as it was.
    bool GetUnitName(std::string& name);
    // Shows the name upper-cased in the current layout.
    void SetUnitName(const std::string& name);
    bool IsHighSampleRate();

    // As a document opened into the running program does: a minimised window is restored, and raised.
    void BringForward();

    MyFrame* GetPartner() const { return mPartner; }
    CorvaneGUI* GetCurrentLayout() const { return mCurrentLayout; }
    wxMenu* GetHardwareMenu() const { return mHardwareMenu; }
    wxMenu* GetModeMenu() const { return mModeMenu; }

    // Puts `to` in the place of `from` (left edge, size and client size, bottom edges lined up), hides
    // `from` and shows `to`. Attaches nothing.
    static void HandOver(wxFrame* from, wxFrame* to);
    // Where the hand-over puts the target, given the source's outer rectangle and the target's outer height.
    static wxRect HandOverRect(const wxRect& source, int targetHeight);
    // Which of the three layouts: 2 high-rate above 96 kHz, else 1 compact while "Shrink Mode" is on, else 0.
    static int ChooseLayout(int rateHz, float shrinkMode);
    // The About box's text; firmware = null when no unit answers.
    struct FirmwareInfo {
        bool xl = false;
        uint32_t major = 0;
        uint32_t minor = 0;
        uint32_t build = 0;
    };
    static std::string AboutText(const FirmwareInfo* firmware);
    // The address of a page on the maker's web server (a setting of the preference file).
    static std::string WebAddress(const char* path);

    // Plugin::ParameterObserver: only the attached window hears the plugin.
    void ParameterChanged(int index) override;

protected:
    // wxWindow: a minimised window has no client area to measure its frame by (the toolkit reports it
    // empty), so a size set then would leave the restored window with its menu bar alone. It is kept and
    // set when the window is restored.
    void DoSetClientSize(int width, int height) override;

private:
    void OnAbout(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnOnlineSupport(wxCommandEvent& event);
    void OnUpdatesDownloads(wxCommandEvent& event);
    void OnStandaloneMode(wxCommandEvent& event);
    void OnDisableADATs(wxCommandEvent& event);
    void OnUpdateFirmware(wxCommandEvent& event);
    void OnHardwareMonitoring(wxCommandEvent& event);
    void OnSelectUnit(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnFrameClose(wxCloseEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnSize(wxSizeEvent& event);
    // The attached layout's size; wxDefaultSize with none attached.
    wxSize LayoutClientSize();

    void BuildMenus();
    void HandOverToPartner();
    static void PlaceLike(wxFrame* from, wxFrame* to);
    void ShowUnitMenu();
    void OpenURL(const std::string& address);
    float GetParameter(int index) const;
    void SetParameter(int index, float normalised);

    AppController* mController = nullptr; // not owned
    MyFrame* mPartner = nullptr;        // deleted with this window
    CorvaneGUI* mNormalLayout = nullptr; // not owned
    CorvaneGUI* mShrinkLayout = nullptr; // not owned
    CorvaneGUI* mAC3Layout = nullptr;    // not owned
    CorvaneGUI* mCurrentLayout = nullptr; // not owned
    PPlugIn* mFacade = nullptr;          // not owned
    wxMenu* mHelpMenu = nullptr;         // owned by the menu bar
    wxMenu* mModeMenu = nullptr;         // owned by the Hardware menu
    wxMenu* mHardwareMenu = nullptr;     // owned by the menu bar
    wxSize mRestoreClientSize = wxDefaultSize; // set while minimised, for the restore
    int mSizeCorrections = 0;                  // since the window last had its layout's size

    wxDECLARE_EVENT_TABLE();
};
