// The controller's mix and defaults files: saving, loading and applying them, and the file dialogs.
#include "app/AppController.h"

#include "app/AppControllerShared.h"
#include "app/AppParameters.h"
#include "app/AppTables.h"
#include "app/AppTexts.h"
#include "app/MixFile.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/WallClock.h"
#include "unit/DebugLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

using app_controller::Hal;

namespace {

constexpr uint64_t kAllOnesGUID = ~0ull;
constexpr int kHighestPrefixedRateCode = 5;   // the mix-file rate checks leave 192 kHz alone

const char* RateName(float code)
{
    if (!(code >= 1.0f && code < static_cast<float>(AppTables::kRateNames.size() + 1)))
        return AppTables::kRateNames[0];
    return AppTables::kRateNames[static_cast<size_t>(code) - 1];
}

template <size_t N>
bool Contains(const std::array<int, N>& list, size_t index)
{
    return std::find(list.begin(), list.end(), static_cast<int>(index)) != list.end();
}

// Anything at the path, even one that cannot be read, counts: only a missing file has nothing to lose.
bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Whether a save at `path` writes a file of the user's and nothing else: nothing there, or a regular file,
// links to one followed. A link to nothing would put a file wherever it leads; a folder, a FIFO or a link
// loop is no file. What cannot be looked at is left to the save, which says why it fails.
bool SavesAsAFile(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return true;
    if (::stat(path.c_str(), &info) != 0)
        return errno != ENOENT && errno != ELOOP;
    return S_ISREG(info.st_mode);
}

// For what the user must learn though no box is shown: the journal keeps standard error.
void SayOnStandardError(const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    std::fflush(stderr);
}

} // namespace

std::string AppController::GetDefaultsFileName(uint64_t guid)
{
    return platform::ConfigPath(MixFile::DefaultsFileBaseName(guid));
}

void AppController::SaveDefaultsFile(uint64_t guid)
{
    // With no unit ever chosen there is nobody's defaults to keep, and the placeholder's serial could be
    // a real unit's. Values that belong to another unit, or to none, never go into this unit's file.
    if (guid == kAllOnesGUID || guid == CorvaneHAL::kNoUnitChosen || guid != mValuesOwner)
        return;
    // A file left in place stays the user's for the rest of the run, whatever was loaded since: a save
    // would go over it, or through a link to where it leads. Standard error said so when it was left.
    if (mLeftInPlace.count(guid) != 0)
        return;
    // Without a configuration folder there is nowhere to keep one. A folder that cannot be made fails
    // the save, which says why.
    if (platform::ConfigDir().empty())
        return;
    platform::MakeDirs(platform::ConfigDir());
    const std::string path = GetDefaultsFileName(guid);
    // A unit that arrived after the start never had its file read, so what lies there is looked at now. A
    // file read before was dealt with then: a link it left leading nowhere makes its file anew.
    if (mDefaultsRead.count(guid) == 0 && !SavesAsAFile(path)) {
        mLeftInPlace.insert(guid);
        SayOnStandardError(AppTexts::kDefaultsFileFailed + path + AppTexts::kFileNotSavedOver +
                           AppTexts::kNotAFileLeft + AppTexts::kSettingsNotKept);
        return;
    }
    if (const int error = WriteMixFile(path, kMixFileId); error != 0)
        ShowFileFailure(MixFile::FailureText(MixFile::FileRole::kDefaults, MixFile::FileStep::kSave, path, error));
}

void AppController::LoadDefaultsFile(uint64_t guid, Mismatch mismatch)
{
    const std::string path = GetDefaultsFileName(guid);
    mDefaultsRead.insert(guid);
    if (!FileExists(path)) {
        AdoptIfNoDefaultsFile(guid);
        return;
    }
    const LoadOutcome outcome = Load(path, kMixFileId, true, mismatch);
    // No to a file that does not fit the unit keeps the session as it is, and that session is the unit's:
    // the exit saves it, as it would after any start. The file declined is kept aside first, for the user
    // to load once the unit is set to match it, as the question says: still a mix file by its name, so the
    // load dialog offers it. Only the file that was read goes: one put in its place, or written, while the
    // question was up was never asked about.
    if (outcome.kind == LoadOutcome::kDeclined)
        SetDefaultsAside(guid, path, AppTexts::kDeclinedSuffix,
                         std::string(AppTexts::kDefaultsFileFailed) + path + AppTexts::kFileDeclined, &outcome.read);
    else if (outcome.kind == LoadOutcome::kUnreadable)
        SetDefaultsAside(guid, path, AppTexts::kDamagedSuffix,
                         MixFile::FailureText(MixFile::FileRole::kDefaults, MixFile::FileStep::kRead, path,
                                              outcome.error));
    else if (outcome.kind == LoadOutcome::kRefused)
        SetDefaultsAside(guid, path, AppTexts::kDamagedSuffix,
                         MixFile::FailureText(MixFile::FileRole::kDefaults, path, outcome.refusal));
}

void AppController::SetDefaultsAside(uint64_t guid, const std::string& path, const char* suffix,
                                     const std::string& problem, const platform::FileIdentity* declined)
{
    // Left once, left for the run: standard error has said so, and no save will take its place.
    if (mLeftInPlace.count(guid) != 0)
        return;
    std::string aside;
    const platform::AsideOptions options{declined ? AppTexts::kMixFileExtension : "", declined};
    if (const int error =
            platform::SetAside(path, suffix + platform::UtcStamp(platform::WallClockSeconds()), &aside, options);
        error != 0) {
        // Not adopted, and never saved over: with the file still there, whatever is loaded later stays
        // out of it too.
        mLeftInPlace.insert(guid);
        if (error == ESTALE && declined)
            SayOnStandardError(std::string(AppTexts::kDefaultsFileFailed) + path + AppTexts::kFileChangedWhileAsked +
                               AppTexts::kSettingsNotKept);
        else if (error == EISDIR || error == EINVAL)
            SayOnStandardError(problem + AppTexts::kNotAFileLeft + AppTexts::kSettingsNotKept);
        else
            SayOnStandardError(problem + AppTexts::kNotMovedAside + std::strerror(error) + AppTexts::kNotMovedAsideEnd +
                               AppTexts::kSettingsNotKept);
        return;
    }
    SayOnStandardError(problem + AppTexts::kMovedAside + aside + AppTexts::kMovedAsideEnd +
                       (declined ? AppTexts::kDeclinedLoadsBack : ""));
    // A link in the file's place stays, leading nowhere until the save makes its file anew.
    Adopt(guid);
}

void AppController::AdoptIfNoDefaultsFile(uint64_t guid)
{
    if (!FileExists(GetDefaultsFileName(guid)))
        Adopt(guid);
}

void AppController::Adopt(uint64_t guid)
{
    if (guid != kAllOnesGUID && guid != CorvaneHAL::kNoUnitChosen)
        mValuesOwner = guid;
}

bool AppController::SaveMixFile(const std::string& path, uint32_t fileId)
{
    return WriteMixFile(path, fileId) == 0;
}

int AppController::WriteMixFile(const std::string& path, uint32_t fileId)
{
    platform::AtomicFile file;
    if (const int error = file.Create(path); error != 0)
        return error;
    if (mHALCreated)
        Hal().SaveToCnE();
    if (mFrozen) {
        mValues = mFrozenValues;
    } else {
        mValues.clear();
        const int count = mPPlugIn ? mPPlugIn->GetParameterCount() : 0;
        for (int i = 0; i < count; ++i)
            mValues.push_back(GetParameter(i));
    }
    return file.Commit(MixFile::Build(fileId, kMixFileVersion, mValues));
}

void AppController::ShowFileFailure(const std::string& text)
{
    DebugLog::Printf("%s\n", text.c_str());
    mUI.ShowMessage(ActiveFrame(), MessageForm::kError, text, AppTexts::kErrorCaption);
}

bool AppController::LoadMixFile(const std::string& path, uint32_t fileId, bool quiet)
{
    const LoadOutcome::Kind kind = Load(path, fileId, quiet).kind;
    return kind != LoadOutcome::kNoUnit && kind != LoadOutcome::kUnreadable;
}

AppController::LoadOutcome AppController::Load(const std::string& path, uint32_t fileId, bool quiet,
                                               Mismatch mismatch)
{
    if (!mHALCreated || !mPPlugIn || Hal().GetDeviceCount() < 1)
        return {};
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    platform::FileIdentity read;
    if (const int error = MixFile::ReadFromDisk(path, &bytes, &size, &read); error != 0) {
        // A quiet load is of a defaults file, which a unit need not have yet; one that is there but
        // cannot be read is only logged, since a quiet load shows nothing. It is not adopted here.
        if (quiet) {
            if (error != ENOENT)
                DebugLog::Printf("%s\n", MixFile::FailureText(MixFile::FileRole::kDefaults, MixFile::FileStep::kRead,
                                                              path, error).c_str());
        } else {
            ShowFileFailure(MixFile::FailureText(MixFile::FileRole::kMix, MixFile::FileStep::kRead, path, error));
        }
        return {LoadOutcome::kUnreadable, error};
    }
    LoadOutcome outcome = ReadMixFile(bytes, size, fileId, quiet, mismatch);
    outcome.read = read;
    return outcome;
}

AppController::LoadOutcome AppController::ReadMixFile(const std::vector<uint8_t>& bytes, uint64_t fileSize,
                                                      uint32_t fileId, bool quiet, Mismatch mismatch)
{
    const float previousRateCode = GetParameterReal(AppParam::kSampleRate);
    const MixFile::ReadResult result = MixFile::Read(bytes, fileSize, fileId, kMixFileVersion,
                                                     static_cast<size_t>(mPPlugIn->GetParameterCount()), &mValues);
    bool applied = true;
    switch (result) {
    case MixFile::ReadResult::kValues:
        applied = ApplyMixValues(mismatch);
        break;
    case MixFile::ReadResult::kNoValues:
        break;
    default:
        if (!quiet)
            mUI.ShowMessage(ActiveFrame(), MessageForm::kError, MixFile::RefusalText(result), AppTexts::kErrorCaption);
        return {LoadOutcome::kRefused, 0, result};
    }
    // Values loaded while a unit is current are that unit's; a declined load leaves the owner as it was.
    if (applied)
        mValuesOwner = Hal().mGUID;
    SetAvailabilityFromUnit();
    AfterMixLoad(previousRateCode);
    return {applied ? LoadOutcome::kLoaded : LoadOutcome::kDeclined};
}

bool AppController::ApplyMixValues(Mismatch mismatch)
{
    CorvaneHAL& hal = Hal();
    const int current = UnitRateCode(hal.GetSampleRate());
    // A short list has no value for the later parameters, and a value that is not a number is none either.
    auto stored = [this](int index, float* value) {
        if (static_cast<size_t>(index) >= mValues.size() || std::isnan(mValues[static_cast<size_t>(index)]))
            return false;
        *value = mValues[static_cast<size_t>(index)];
        return true;
    };
    std::string text;
    float storedRate = 0.0f;
    if (current >= 1 && current <= kHighestPrefixedRateCode && stored(AppParam::kSampleRate, &storedRate)) {
        const float saved = AppParam::kSampleRateSteps * storedRate + 1.0f;
        if (saved != static_cast<float>(current))
            text = std::string(AppTexts::kRateMismatchStart) + RateName(saved) + AppTexts::kRateMismatchMiddle +
                   RateName(static_cast<float>(current)) + AppTexts::kRateMismatchEnd;
    }
    float adat1 = 0.0f;
    float adat2 = 0.0f;
    const bool adatSaved = (stored(AppParam::kEnableADAT1, &adat1) && adat1 > 0.0f) ||
                           (stored(AppParam::kEnableADAT2, &adat2) && adat2 > 0.0f);
    if (adatSaved && hal.mReducedAVCModel)
        text += text.empty() ? AppTexts::kADATMismatchFirst : AppTexts::kADATMismatchAlso;
    if (!text.empty()) {
        if (mismatch == Mismatch::kDecline)
            return false;
        text += AppTexts::kMismatchChoice;
        if (!mUI.ShowMessage(ActiveFrame(), MessageForm::kQuestion, text, kProgramName))
            return false;
    }

    if (static_cast<size_t>(mPPlugIn->GetParameterCount()) < mValues.size())
        return false;
    for (size_t i = 0; i < mValues.size(); ++i) {
        const float value = mValues[i];
        // Values come from outside: a NaN leaves the parameter alone, anything else is kept within 0..1.
        // The unit's own description is never taken from a file: a changed availability would make the
        // ADAT lamps write the enables, and the handler clear solos, in the middle of the load.
        if (Contains(AppTables::kLoadExcluded, i) || Contains(AppTables::kFromTheUnit, i) || std::isnan(value))
            continue;
        SetParameter(static_cast<int>(i), std::clamp(value, 0.0f, 1.0f));
    }
    return true;
}

void AppController::AfterMixLoad(float previousRateCode)
{
    ParameterChanged(AppParam::kAC3Passthrough);
    ParameterChanged(AppParam::kMIDIThrough);
    const int current = UnitRateCode(Hal().GetSampleRate());
    SetParameterReal(AppParam::kSampleRate,
                     current <= kHighestPrefixedRateCode ? static_cast<float>(current) : previousRateCode);
    for (int index : {AppParam::kEnableSPDIF, AppParam::kEnableADAT1, AppParam::kEnableADAT2})
        SetParameter(index, 1.0f);
    for (int index : {AppParam::kEnableSPDIF, AppParam::kEnableADAT1, AppParam::kEnableADAT2})
        ParameterChanged(index);
    ParameterChanged(AppParam::kSyncSource);
}

void AppController::LoadMixFileDialog(uint32_t fileId)
{
    if (!mHALCreated || Hal().GetDeviceCount() < 1)
        return;
    const FileDialogSpec spec{false, AppTexts::kLoadDialogMessage, "", AppTexts::kMixFileWildcard};
    if (const std::optional<std::string> path = mUI.ChooseFile(ActiveFrame(), spec))
        LoadMixFile(*path, fileId, false);
}

void AppController::SaveMixFileDialog(uint32_t fileId)
{
    const FileDialogSpec spec{true, AppTexts::kSaveDialogMessage, AppTexts::kMixFileDefaultName,
                              AppTexts::kMixFileWildcard};
    const std::optional<std::string> path = mUI.ChooseFile(ActiveFrame(), spec);
    if (!path)
        return;
    if (const int error = WriteMixFile(*path, fileId); error != 0)
        ShowFileFailure(MixFile::FailureText(MixFile::FileRole::kMix, MixFile::FileStep::kSave, *path, error));
}

void AppController::OpenMixFileFromDesktop(const std::string& path)
{
    // A file handed over while the panel closes would go into a model already saved.
    if (mFrozen || mExiting || !mInitialised)
        return;
    const AppFrame frame = mUI.IsFrameShown(AppFrame::kFloat) ? AppFrame::kFloat : AppFrame::kMain;
    mUI.DetachGUI(frame);
    LoadMixFile(path, kMixFileId, false);
    mUI.AttachGUI(frame);
}
