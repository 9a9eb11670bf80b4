// The control panel's command line, run as a user types it.
#include "tests/support/CommandLineRuns.h"

namespace {

// Pieces to be found in the help output, not the whole of it; several are cut off where the text
// goes on to depend on the setup.
const std::vector<std::string> kHelp = {
    "Usage: corvane-control-deck [OPTION]... [FILE]\n",
    "FILE is a mix file (.cvdck)",
    "      --simulate   run on the simulated unit",
    "  -h, --help       show this help and exit\n",
    "      --version    show the version and exit\n",
    "  CORVANE_SIM ",
    "  XDG_CONFIG_HOME  where the settings folder below is (default ~/.config)\n",
    "  XDG_STATE_HOME   where the state folder below is (default ~/.local/state)\n",
    "  $XDG_CONFIG_HOME/corvane-control-deck/\n",
    "  $XDG_STATE_HOME/corvane-control-deck/\n",
    "CorvaneDeckLog.txt",
};

} // namespace

TEST(ControlPanelCommandLine, HelpAndVersionNeedNoDisplayAndUnknownOptionsPointAtTheHelp)
{
    // The About box test in ControlPanelWindowTest.cpp expects the same version number, so the two
    // change together.
    const std::vector<std::string> version = {"corvane-control-deck 2.3.8404\n"};
    const std::vector<std::string> unknown = {"Unknown long option 'helpme'",
                                              "Try 'corvane-control-deck --help' for more information.\n"};
    // The first flag says whether the run has a display, the second whether it should succeed.
    // After them come the texts expected from a good run and those expected from a failure. With
    // both --version and --help given, the version is what is shown; a mix file or --simulate in
    // front of --help does not get in its way.
    RunCommandLineCases("corvane-control-deck", {
        {{"--help"}, false, true, kHelp, {}},
        {{"-h"}, false, true, kHelp, {}},
        {{"--simulate", "mix.cvdck", "--help"}, false, true, kHelp, {}},
        {{"--version"}, false, true, version, {}},
        {{"--version", "--help"}, false, true, version, {}},
        {{"--helpme"}, true, false, {}, unknown},
        {{"--simulate", "--helpme"}, true, false, {}, unknown},
        {{"-x"}, true, false, {}, {"Unknown option 'x'", "Try 'corvane-control-deck --help'"}},
        // Without a display the toolkit cannot start to say more, but the end is still a failure.
        {{"--helpme"}, false, false, {}, {"DISPLAY"}},
    });
}
