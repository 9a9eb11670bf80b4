// The control panel's logic without the toolkit: the plugin's host (settings to the unit, solo and mute),
// the unit manager's observer and status hooks, the idle heartbeat, mix and defaults files and unit
// switching. It owns the model and the facade; it reaches the windows only through AppUI. Main thread only.
//
// A defaults file belongs to one unit: the controller keeps track of which unit the model's values belong
// to (loaded for it, or set while it was current) and saves a defaults file only under that unit, and
// never over a defaults file it left in place.
#pragma once
#include "app/AppUI.h"
#include "app/MixFile.h"
#include "app/UnitAvailability.h"
#include "model/PPluginInterface.h"
#include "unit/CorvaneHAL.h"
#include "unit/HALHooks.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CorvanePlugin;
class PPlugIn;
class PluginGUI;

class AppController final : public PPluginInterface, public CorvaneHAL::Observer, public HALHooks {
public:
    static constexpr uint32_t kMixFileId = 102;
    static constexpr uint32_t kMixFileVersion = 1;
    static constexpr const char* kProgramName = "CorvaneControl Deck";
    static constexpr int kEventSlots = 8;   // the ring keeps one slot free: at most 7 pending codes

    explicit AppController(AppUI& ui);   // not owned; must outlive the controller
    // Takes down whatever the shut-down steps left standing: the unit manager, the facade, the model.
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Start-up, in the order the application calls them; the layouts and windows are made in between.
    // A mix file named on the command line: loaded at start instead of the defaults file, with messages.
    void SetCommandLineFile(const std::string& path);
    // The model (every parameter at its default), the unit manager with this controller as its hooks and
    // observer; opens the first unit when there is one. The fresh model belongs to that unit unless it
    // has a defaults file, which only loading can make the model's.
    void CreateModel();
    // The facade over the model and the normal layout (not owned, may be null); the ADAT availability and
    // the model flag from the unit, before any window lends a layout its port; this controller becomes
    // the plugin's host, so layout edits reach ParameterChanged from here on.
    void CreateFacade(PluginGUI* normalLayout);
    // The command-line file, else the current unit's defaults file (quietly); the latter too when the
    // command-line file's values were not taken. A No to the first's mismatch question also declines the
    // second's, unasked, which is then kept aside as one declined. Before any window exists.
    void LoadStartupFile();
    // The connection-lost window as the unit's state says and the ready status; the start is complete.
    void ShowFirstState();

    CorvanePlugin* GetPlugin() const { return mPlugin.get(); }
    PPlugIn* GetFacade() const { return mPPlugIn.get(); }
    bool IsInitialised() const { return mInitialised; }
    bool IsExiting() const { return mExiting; }
    bool IsBusy() const { return mBusy; }

    // Quit, before the windows let their layouts go (taking a port back makes controls write parameters):
    // the values to save are kept as they are now, nothing reaches the handler any more, and the
    // heartbeat only delivers the toolkit's idle events. Idempotent.
    void FreezeForExit();
    bool IsFrozen() const { return mFrozen; }
    // Shut-down, before the layouts go: frozen if not yet, no further heartbeat, the defaults file saved
    // (only when the values belong to the current unit), the unit closed.
    // False when there is nothing more to take down (called before, or the start never completed).
    bool BeginExit();
    // After the layouts are gone: the unit manager, then the facade, then the model.
    void DestroyModel();

    // One heartbeat pass; the application's idle handler. Always false: no more idle time is asked for.
    // A pass entered from inside another (a modal box shown during a pass runs idle processing) only
    // delivers the toolkit's idle events.
    bool ProcessIdle();
    uint32_t GetIdleCount() const { return mIdleCount; }
    // Codes waiting for the next pass.
    int PendingEvents() const;

    // False when the file cannot be written; the callers that save for the user say why.
    bool SaveMixFile(const std::string& path, uint32_t fileId);
    // False, silently, when no unit is known; false with an error box when the file cannot be read;
    // otherwise true whatever the checks found. `quiet` silences only the three refusals and a missing
    // file, never the mismatch question or an unreadable file.
    bool LoadMixFile(const std::string& path, uint32_t fileId, bool quiet);
    void LoadMixFileDialog(uint32_t fileId);
    void SaveMixFileDialog(uint32_t fileId);
    // A mix file opened from the desktop while running: loaded into the window in use, with messages.
    void OpenMixFileFromDesktop(const std::string& path);
    // The defaults file of a unit, in the user's configuration folder; empty when there is none.
    static std::string GetDefaultsFileName(uint64_t guid);
    // The unit whose defaults file the model's values may go to; CorvaneHAL::kNoUnitChosen for none.
    uint64_t GetValuesOwner() const { return mValuesOwner; }

    // Unit switching: unit n of the unit manager's list becomes the current unit.
    void SelectUnit(unsigned n);

    // The current unit as the windows show and change it: the Hardware menu, the About box, the unit
    // menu and the layouts' name. Each call asks the unit manager once, as the window's own call would.
    int UnitSampleRate();
    bool IsModelXL() const;
    bool IsReducedAVCModel() const;
    bool IsTrackMode() const;
    bool GetHardwareMonitoring();
    void SetHardwareMonitoring(bool on);
    void SetTrackMode(bool tracking);
    void SetReducedAVCModel(bool reduced);
    // ADAT availability and the model flag of the current unit, with its ADAT inputs reduced or not.
    UnitAvailability AvailabilityFor(bool reduced);
    // ADAT availability and the model flag as the unit reports them. Not re-entered: the writes make the
    // ADAT lamps and rate selectors write their own parameters, which may request a rate and so ask for
    // this again; a request closes the unit, whose reopening sets them afresh.
    void SetAvailabilityFromUnit();
    // The current unit's name (8-bit, as the unit holds it); false leaves `name` as it was.
    bool GetUnitName(std::string& name);
    struct UnitMenuItem {
        std::string name;   // "name (0042)", 8-bit
        bool current = false;
    };
    // Every listed unit, in the list's order: unit n of it is what SelectUnit(n) opens.
    std::vector<UnitMenuItem> UnitMenuItems();
    // The current unit's firmware version; false, with every number 0, when its boot information is unknown.
    bool GetFirmwareVersion(uint32_t& build, uint32_t& major, uint32_t& minor);
    // The updater at `path`; 0, or the errno value of a start that failed and left the unit open.
    int StartUpdater(const std::string& path, bool simulated);
    // A line for the control panel's log, written as given.
    static void Log(const std::string& line);

    void SwitchFrames(bool wasFloating, bool nowFloating);
    // Both windows' titles: the status text alone when it is longer than 25 characters, else after
    // the program's name.
    void SetFrameTitles(const std::string& text);
    static std::string FrameTitle(const std::string& text);

    // Floating while a facade exists and "Float Window Mode" is above 0, else main.
    AppFrame ActiveFrame() const;

    // PPluginInterface
    float GetSampleRate() override;
    // The host's handler: settings to the unit, dialogs, presets, solo and mute. Re-entrant.
    void ParameterChanged(int index) override;

    // CorvaneHAL::Observer: queued for the next pass; a code that finds the ring full is dropped.
    void Notify(int code) override;

    // HALHooks
    void SetStatusText(const std::string& text) override;
    void ShowNotice(const std::string& message, const std::string& caption) override;

private:
    class SoloWatch;
    class SoloTarget;

    void ProcessNotifications();
    void HandleHALEvent(int code);
    void RefreshHardwareViews();
    // The sample-rate code of `hz` on the current unit's model.
    int UnitRateCode(int hz) const;
    void SetParameter(int index, float normalised);
    float GetParameter(int index) const;
    void SetParameterReal(int index, float real);
    float GetParameterReal(int index) const;
    float ReadAndClearParameter(int index);
    void WithGUIDetached(void (AppController::*action)(uint32_t), uint32_t fileId);

    void EditUnitName();
    void RequestSampleRate();
    void SwitchWithLevelsSilenced(int index, int firstLevel, int levelCount, uint32_t coefficient);
    void RequestAC3();
    void ApplySoundCardPreset();
    void ApplyTrackPreset();
    // Every solo of an input group := 0.0 and re-dispatched, each with whether it was on; `allFirst`
    // clears them all before the first re-dispatch.
    void ClearSolosAndRedispatch(int firstSolo, int count, bool allFirst);
    void SoloOrMuteChanged(int index);
    void SoloChanged(int index, bool wasOn);

    // What a load does when the file does not fit the unit: ask the user, or take the No given already.
    enum class Mismatch { kAsk, kDecline };
    // How a load ended. Only kLoaded made the file's values the model's.
    struct LoadOutcome {
        enum Kind { kNoUnit, kUnreadable, kRefused, kDeclined, kLoaded } kind = kNoUnit;
        int error = 0;                                            // kUnreadable: the errno value
        MixFile::ReadResult refusal = MixFile::ReadResult::kValues; // kRefused: why
        platform::FileIdentity read{};                            // the file read, as it was then
    };
    // LoadMixFile, telling how it ended.
    LoadOutcome Load(const std::string& path, uint32_t fileId, bool quiet, Mismatch mismatch = Mismatch::kAsk);

    // 0 or the errno value of the failed step.
    int WriteMixFile(const std::string& path, uint32_t fileId);
    // A file that could not be read or saved: logged, and shown in an error box.
    void ShowFileFailure(const std::string& text);
    LoadOutcome ReadMixFile(const std::vector<uint8_t>& bytes, uint64_t fileSize, uint32_t fileId, bool quiet,
                            Mismatch mismatch);
    // False when the mismatch was declined (by the user, or by `mismatch`): nothing was applied.
    bool ApplyMixValues(Mismatch mismatch);
    void AfterMixLoad(float previousRateCode);
    // Saves only when the model's values belong to `guid`, and never over a file left in place.
    void SaveDefaultsFile(uint64_t guid);
    // The unit's defaults file, quietly; a unit without one takes the model as it is. One that the user
    // declined for not fitting the unit, one that cannot be read, and one that the checks refuse, is
    // moved aside (said on standard error) and the unit is then one without a file: a declined one keeps
    // the session, saved at the next save. Only a regular file is moved: anything else there, and a file
    // that cannot be moved, is left in place, which standard error says once, and the unit gets no
    // defaults save for the rest of the run, whatever is loaded later.
    void LoadDefaultsFile(uint64_t guid, Mismatch mismatch = Mismatch::kAsk);
    // Moves the file to its name with `suffix` and the time after it, and adopts; or leaves it in place.
    // A declined file, given as it was when `declined` read it, keeps its mix file extension last, is moved
    // only when it is still that file (one that changed is left, said so), and the line says how to load it.
    void SetDefaultsAside(uint64_t guid, const std::string& path, const char* suffix, const std::string& problem,
                          const platform::FileIdentity* declined = nullptr);
    // With no defaults file to lose, the model's values become the unit's.
    void AdoptIfNoDefaultsFile(uint64_t guid);
    // The model's values become the unit's; never those of no unit.
    void Adopt(uint64_t guid);

    AppUI& mUI;
    std::unique_ptr<CorvanePlugin> mPlugin;
    std::unique_ptr<SoloWatch> mSoloWatch;
    std::unique_ptr<PPlugIn> mPPlugIn;
    bool mHALCreated = false;
    std::vector<float> mValues;
    bool mInitialised = false;
    bool mExiting = false;
    bool mBusy = false;
    int32_t mHostSampleRate = 0;
    uint32_t mIdleCount = 0;
    std::string mFileName;
    bool mQuiet = true;
    std::array<bool, 26> mSavedInputMute{};
    std::array<bool, 4> mSavedOutputMute{};
    std::array<uint32_t, kEventSlots> mEvents{};
    int32_t mEventWrite = 0;
    int32_t mEventRead = 0;
    int32_t mLastSampleRate = 0;
    uint64_t mValuesOwner = CorvaneHAL::kNoUnitChosen;
    std::set<uint64_t> mLeftInPlace;   // units whose defaults file is left in place: never saved for this run
    std::set<uint64_t> mDefaultsRead;  // units whose defaults file was looked at when they became current
    bool mFrozen = false;
    bool mSettingAvailability = false;
    std::vector<float> mFrozenValues;   // what the exit saves, taken when frozen
};
