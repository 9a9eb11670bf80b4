// What `corvane-deck-updater --help` says besides the lines both programs share.
#pragma once
#include "platform/CommandLine.h"

namespace UpdaterUsage {

// Gives the updater's help text as three strings, which main hands to WxProgramMain: the usage,
// the environment variable, then the files and the rule on quitting. Adjacent literals join into
// one string, so only the commas after the first two groups separate the fields; a comma added or
// lost inside the list would shift text into another field. The log's name is typed out here, so a
// change to updater_text::kLogFileName must be repeated by hand.
constexpr platform::ProgramHelp kHelp{
    "Usage: corvane-deck-updater [OPTION]...\n"
    "Loads new firmware into a Corvane Deck XL or SL FireWire audio interface.\n"
    "Exactly one unit may be connected while it runs.\n",

    "  XDG_STATE_HOME   where the state folder below is (default ~/.local/state)\n",

    "  ../share/corvane-control-deck/firmware/ from the program's folder\n"
    "      the maker's firmware images, DeckXL.bcd and DeckSL.bcd, which this\n"
    "      package does not ship; with --simulate none is read\n"
    "  $XDG_STATE_HOME/corvane-control-deck/\n"
    "      where the update's log, CorvaneDeckUpdater.log, is offered to be saved\n"
    "      when an update fails; sim/, the simulated units' name, saved settings\n"
    "      and firmware version\n"
    "  $XDG_STATE_HOME/corvane-control-deck/CorvaneDeckUpdater-<UTC time>.log\n"
    "      where the log of a failed update is saved unasked when a quit signal\n"
    "      waited for the update's end, with -2, -3 ... after the name when it is\n"
    "      taken (a link there too); a line on standard error names the file, or\n"
    "      says why it could not be saved\n"
    "\n"
    "While the firmware is being written the updater does not quit: closing its\n"
    "window, interrupt, terminate and hang-up signals are refused until it is done.\n",
};

} // namespace UpdaterUsage
