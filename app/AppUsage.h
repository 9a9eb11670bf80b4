// What `corvane-control-deck --help` says besides the lines both programs share.
#pragma once
#include "platform/CommandLine.h"

namespace AppUsage {

// Only the commas part the three pieces: usage and summary, environment variables, then files and
// signals. Neighbouring literals join into one, so a comma lost between pieces would run them
// together, and every line needs its own newline. The second piece speaks of folders "below",
// which the third lists, so their order matters.
constexpr platform::ProgramHelp kHelp{
    "Usage: corvane-control-deck [OPTION]... [FILE]\n"
    "The control panel of the Corvane Deck XL and SL FireWire audio interfaces.\n"
    "\n"
    "FILE is a mix file (.cvdck) to load once the panel has started. When the panel\n"
    "is already running, the file is handed to it instead and this launch ends.\n",

    "  XDG_CONFIG_HOME  where the settings folder below is (default ~/.config)\n"
    "  XDG_STATE_HOME   where the state folder below is (default ~/.local/state)\n",

    "  $XDG_CONFIG_HOME/corvane-control-deck/\n"
    "      the preferences, corvane-control-deck.conf, and each unit's defaults\n"
    "      file, saved when the panel quits\n"
    "  $XDG_STATE_HOME/corvane-control-deck/\n"
    "      CorvaneDeckLog.txt, the debug log, written when the preference\n"
    "      CorvaneDeckLogDest is \"file\"; sim/, the simulated units' name, saved\n"
    "      settings and firmware version\n"
    "\n"
    "Interrupt, terminate and hang-up signals end the panel as Quit does.\n",
};

} // namespace AppUsage
