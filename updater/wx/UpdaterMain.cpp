// The entry point of corvane-deck-updater.
#include "updater/wx/UpdaterApp.h"

wxIMPLEMENT_APP(UpdaterApp);
