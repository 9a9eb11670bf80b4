// The updater's command line, run as a user types it.
#include "tests/support/CommandLineRuns.h"

namespace {

// Checks what the updater prints for its help, version and unknown options, with and without a
// display. The expected output is given as fragments, so wording between them can change freely,
// while a fragment ending in a newline also pins the end of its line.
const std::vector<std::string> kHelp = {
    "Usage: corvane-deck-updater [OPTION]...\n",
    "      --simulate   run on the simulated unit",
    "  -h, --help       show this help and exit\n",
    "      --version    show the version and exit\n",
    "  CORVANE_SIM ",
    "DeckXL.bcd and DeckSL.bcd",
    "package does not ship; with --simulate none is read",
    "  XDG_STATE_HOME   where the state folder below is (default ~/.local/state)\n",
    "  $XDG_STATE_HOME/corvane-control-deck/\n",
    "CorvaneDeckUpdater.log",
    "  $XDG_STATE_HOME/corvane-control-deck/CorvaneDeckUpdater-<UTC time>.log\n",
    "with -2, -3 ... after the name",
    "a line on standard error names the file, or\n      says why it could not be saved\n",
};

} // namespace

TEST(UpdaterCommandLine, HelpAndVersionNeedNoDisplayAndUnknownOptionsPointAtTheHelp)
{
    const std::vector<std::string> version = {"corvane-deck-updater 2.3.8404\n"};
    // The option is quoted without its dashes: --helpme is reported as 'helpme'.
    const std::vector<std::string> unknown = {"Unknown long option 'helpme'",
                                              "Try 'corvane-deck-updater --help' for more information.\n"};
    // Each row gives the arguments, whether there is a display, whether the run succeeds, and the
    // pieces expected on output and as errors. Help wins over --version when -h comes first. The
    // last row repeats --helpme without a display: the complaint is then about DISPLAY, so the
    // unknown-option rows need one.
    RunCommandLineCases("corvane-deck-updater", {
        {{"--help"}, false, true, kHelp, {}},
        {{"-h"}, false, true, kHelp, {}},
        {{"--simulate", "--help"}, false, true, kHelp, {}},
        {{"--version"}, false, true, version, {}},
        {{"-h", "--version"}, false, true, kHelp, {}},
        {{"--helpme"}, true, false, {}, unknown},
        {{"--simulate", "--helpme"}, true, false, {}, unknown},
        {{"--helpme"}, false, false, {}, {"DISPLAY"}},
    });
}
