// The control panel's own texts: messages, captions, dialog texts and file names, exactly as shown.
#pragma once

namespace AppTexts {

constexpr const char* kErrorCaption = "Error";

constexpr const char* kFileTooOld =
    "Sorry, but this file is too old, and is no longer supported! We've had to change the file format to make "
    "it more robust and work better! Any new files you create will work ok though.";
constexpr const char* kFileWrongLength = "This file has the wrong length.";
constexpr const char* kFileCorrupt = "This file is corrupt.";

constexpr const char* kRateRefused =
    "Setting the sample rate when more than one unit is connected is not supported.  Please connect each unit "
    "individually and set it to the desired sample rate, before connecting all the units in turn.\n\nSorry for "
    "the inconvenience.";
constexpr const char* kAC3Refused =
    "Changing the AC3 mode when more than one unit is connected is not supported.  Please connect each unit "
    "individually to enable/disable AC3.\n\nSorry for the inconvenience.";

constexpr const char* kRateMismatchStart = "The session you are trying to load was originally saved at ";
constexpr const char* kRateMismatchMiddle = " kHz, but your Corvane Deck is currently set to ";
constexpr const char* kRateMismatchEnd = " kHz.\n\n";
constexpr const char* kADATMismatchFirst =
    "The session you are trying to load was saved with ADAT 1 and/or 2 enabled, but your Corvane Deck has the "
    "\"Disable ADATs for better CPU usage\" option set.\n\n";
constexpr const char* kADATMismatchAlso =
    "Also, the session was saved with ADAT 1 and/or 2 enabled, but your Corvane Deck has the \"Disable ADATs "
    "for better CPU usage\" option set.\n\n";
constexpr const char* kMismatchChoice =
    "Choose \"Yes\" to continue loading the session and keep your current settings.  Otherwise, choose \"No\" "
    "and change the sample rate and/or ADAT settings to match session before loading.";

constexpr const char* kLoadDialogMessage = "Load Corvane Deck Mix file";
constexpr const char* kSaveDialogMessage = "Save Corvane Deck Mix file";
constexpr const char* kMixFileWildcard = "Corvane Deck Mix file (*.cvdck)|*.cvdck";
constexpr const char* kMixFileDefaultName = "Settings.cvdck";

// Followed by the system's reason and a full stop.
constexpr const char* kUpdaterNotStarted = "The firmware updater could not be started: ";

// A file that could not be read or saved: one of the first two, the path, one of the next two, then the
// system's reason and a full stop.
constexpr const char* kMixFileFailed = "The mix file \"";
constexpr const char* kDefaultsFileFailed = "The defaults file \"";
constexpr const char* kFileNotRead = "\" could not be read: ";
constexpr const char* kFileNotSaved = "\" could not be saved: ";
// The reason for a FIFO, a device or a socket in a mix or defaults file's place.
constexpr const char* kNotARegularFile = "Not a regular file";
// The reasons for a file the checks refuse, in the same place: too old (or too short for its header),
// the wrong length, corrupt.
constexpr const char* kNotThisFormat = "Not a mix file of this format";
constexpr const char* kWrongLength = "Wrong length";
constexpr const char* kCorrupt = "Corrupt";
// A defaults file that the user declined (or that a No to the named start-up file declined unasked) for
// not fitting the unit: kDefaultsFileFailed, the path, this.
constexpr const char* kFileDeclined = "\" was not loaded: it does not fit the unit as it is set now.";
// After a defaults file's failure or its decline: where it was kept (the path, then kMovedAsideEnd, and for
// one declined kDeclinedLoadsBack), or why it could not be (the system's reason, then kNotMovedAsideEnd and
// kSettingsNotKept).
constexpr const char* kMovedAside = " It was kept as \"";
constexpr const char* kMovedAsideEnd = "\", and the unit's settings are saved anew.";
constexpr const char* kDeclinedLoadsBack = " The mixer's LOAD button opens it once the unit is set to match it.";
// A declined defaults file that another took the place of, or that was written, while the question was up:
// kDefaultsFileFailed, the path, this, kSettingsNotKept.
constexpr const char* kFileChangedWhileAsked =
    "\" changed while the question whether to load it was up, so it is left as it is.";
constexpr const char* kNotMovedAside = " It could not be moved aside: ";
constexpr const char* kNotMovedAsideEnd = ", so it is left as it is.";
// A defaults save that found no file in its place (a unit that arrived after the start, whose file was never
// read): kDefaultsFileFailed, the path, this, kNotAFileLeft, kSettingsNotKept.
constexpr const char* kFileNotSavedOver = "\" was not saved.";
// After the failure of a defaults file that is no file (a folder, a FIFO, a link to one): only a file is
// moved aside. Then kSettingsNotKept.
constexpr const char* kNotAFileLeft = " It is not a file, so it is left as it is.";
// Said once of a unit whose defaults file is left in place: nothing loaded later is saved for it either.
constexpr const char* kSettingsNotKept =
    " The unit's settings are not kept: nothing is saved for it until the panel is started again.";
// Appended to a defaults file's name, with the time, when it is set aside: one that could not be read or
// that the checks refused; one declined gets its suffix before the extension, kMixFileExtension, so that it
// stays a mix file to load.
constexpr const char* kDamagedSuffix = ".damaged-";
constexpr const char* kDeclinedSuffix = ".declined-";

// A start that could take the single-instance lock nowhere: this, each place tried ("place": why, between
// semicolons), the end.
constexpr const char* kNoInstanceLock = "No lock against a second copy could be taken (";
constexpr const char* kNoInstanceLockEnd =
    "); starting all the same, but a second copy would not be noticed, and whichever quits last would save "
    "its defaults files over the other's.";

// A second launch whose file the running panel did not take: this, the path, the end.
constexpr const char* kPanelDidNotAnswer =
    "Another copy of CorvaneControl Deck is already running, but it did not answer, so the mix file \"";
constexpr const char* kPanelDidNotAnswerEnd = "\" was not opened.";
// The same for a running panel that no socket here led to, so it was never asked: this, the path, the end
// above.
constexpr const char* kPanelNotReached =
    "Another copy of CorvaneControl Deck is already running, but it cannot be reached from here (it may run in "
    "another session, or still be starting), so the mix file \"";

constexpr const char* kChangingUnit = "Changing unit, please wait...";
constexpr const char* kTitlePrefix = "CorvaneControl Deck - ";
constexpr size_t kLongestPrefixedStatus = 25;

// The defaults file's name: the maker's reverse-domain identifier, the base name, the serial, the extension.
#ifdef CORVANE_MAKER_DOMAIN
constexpr const char* kMakerDomain = CORVANE_MAKER_DOMAIN;
#else
constexpr const char* kMakerDomain = "com.orvalen";
#endif
constexpr const char* kDefaultsBaseName = "CorvaneDeckDefault";
constexpr const char* kMixFileExtension = ".cvdck";

} // namespace AppTexts
