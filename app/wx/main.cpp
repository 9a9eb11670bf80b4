#include "app/wx/CorvaneControlApp.h"

wxIMPLEMENT_APP(CorvaneControlApp);
