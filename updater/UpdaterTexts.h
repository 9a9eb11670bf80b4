// Every text the updater's window shows: status lines, alert panels and the log's save panel; and its
// lines on standard error.
#pragma once

namespace updater_text {

// The program's name in its own messages.
constexpr const char* kProgramName = "corvane-deck-updater";

// Status texts.
constexpr const char* kInvitation = "Click 'Update' to update your Corvane Deck's firmware";
constexpr const char* kNoUnit = "No corvane deck connected!";
constexpr const char* kSeveralUnits = "You may only have one corvane connected";
constexpr const char* kCouldNotOpen = "Could not open device";
constexpr const char* kNotCompatible = "Your hardware is not compatible with this updater";
constexpr const char* kNoResources = "CFBundleGetMainBundle() Error";
constexpr const char* kImageUnreadable = "Could not read the firmware image file";
constexpr const char* kOpening = "Opening device...";
constexpr const char* kClosing = "Closing device...";
constexpr const char* kPreparing = "Preparing firmware update...";
constexpr const char* kCouldNotStart = "Could not start firmware update";
constexpr const char* kCancelled = "Update cancelled";
constexpr const char* kStartingBootLoader = "Starting bootloader...";
constexpr const char* kPreparingDevice = "Preparing device for update...";
constexpr const char* kSending = "Sending firmware data...";
constexpr const char* kFinishing = "Finishing firmware update...";
constexpr const char* kBooting = "Booting new firmware...";
constexpr const char* kFailed = "Firmware update FAILED";
constexpr const char* kSucceeded = "Firmware update completed successfully!";

// Beside the status while a request to quit is refused.
constexpr const char* kQuitRefused = "The updater cannot quit while the firmware is being updated.";

// Alert panels.
constexpr const char* kAlertTitle = "Firmware Update";
constexpr const char* kDowngradeQuestion = "Do you want to downgrade your device's firmware?";
constexpr const char* kKeepFirmware = "Keep firmware";
constexpr const char* kDowngrade = "Downgrade";
constexpr const char* kSameVersionQuestion = "Your firmware is already up to date - do you want to skip the update?";
constexpr const char* kSkipUpdate = "Skip update";
constexpr const char* kUpdateAnyway = "Update anyway";
constexpr const char* kRestartQuestion =
    "Update completed!  Your computer needs to be restarted before you can use your Corvane Deck.";
constexpr const char* kRestartNow = "Restart now";
constexpr const char* kRestartLater = "Restart later";
constexpr const char* kLogNotSaved = "The firmware updater log could not be saved to:";

// The log's save panel and the line added before saving.
constexpr const char* kSaveLogTitle = "Save firmware updater log file...";
constexpr const char* kLogFileName = "CorvaneDeckUpdater.log";
constexpr const char* kLogTrailer = "This is a firmware updater log!\n";

// On standard error, after the program's name and ": ", once the log of a failed update that a quit was
// waiting on has been saved unasked: the first text and the file; or the second text, then the third, or
// " in ", the folder, ": " and why (the system's error text, or the first name tried and the last text).
constexpr const char* kLogSavedUnasked = "the failed update's log was saved to ";
constexpr const char* kLogNotSavedUnasked = "the failed update's log could not be saved";
constexpr const char* kNoStateFolder = ": there is no home folder to keep it in";
constexpr const char* kEveryLogNameTaken = " and every name the updater tries after it are taken";

} // namespace updater_text
