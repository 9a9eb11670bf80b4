/*
 * Launches the default browser while a scoped wxLogNull silences wx logging.
 */
#include "platform/wx/WxWebPage.h"

#include <wx/log.h>
#include <wx/utils.h>

bool OpenWebPage(const std::string& address)
{
    wxLogNull quiet;
    return wxLaunchDefaultBrowser(wxString::FromUTF8(address));
}
