// The updater window's texts, written out apart from the program's own table.
#pragma once
#include "UnitFlasherFakes.h"

#include <string>

namespace window_text {

// Holds the wording tests expect to see in the updater window, its questions and its log, so a
// changed text in the program shows up as a failed comparison instead of changing both sides. As
// namespace-scope constants they have internal linkage, so several test sources can include them
// without clashing.
const std::string kInvitation = "Click 'Update' to update your Corvane Deck's firmware";
const std::string kOpening = "Opening device...";
const std::string kClosing = "Closing device...";
const std::string kPreparing = "Preparing firmware update...";
const std::string kCancelled = "Update cancelled";
const std::string kFinishing = "Finishing firmware update...";
const std::string kFailed = "Firmware update FAILED";
const std::string kSucceeded = "Firmware update completed successfully!";
const std::string kQuitRefused = "The updater cannot quit while the firmware is being updated.";
const std::string kLogFileName = "CorvaneDeckUpdater.log";
const std::string kLogTrailer = "This is a firmware updater log!\n";

using Alert = FakeUpdaterPrompter::Alert;
// Title, message, then the two button labels: the one that leaves the firmware alone comes before
// the one that writes it.
const Alert kDowngradeQuestion{"Firmware Update", "Do you want to downgrade your device's firmware?", "Keep firmware",
                               "Downgrade"};
const Alert kSameQuestion{"Firmware Update",
                          "Your firmware is already up to date - do you want to skip the update?", "Skip update",
                          "Update anyway"};
// The two spaces after "completed!" are part of the expected text.
const Alert kRestartQuestion{
    "Firmware Update",
    "Update completed!  Your computer needs to be restarted before you can use your Corvane Deck.", "Restart now",
    "Restart later"};

} // namespace window_text
