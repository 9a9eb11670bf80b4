// The control panel's preference file: a wxFileConfig in the user's configuration folder.
#pragma once

#include <memory>
#include <string>

class wxFileConfig;

namespace Preferences {

constexpr const char* kLogDestKey = "CorvaneDeckLogDest";
// The maker's web server that the Help menu's pages live on, as scheme and host.
constexpr const char* kWebServerKey = "CorvaneDeckWebServer";
constexpr const char* kDefaultWebServer = "https://www.orvalen.example";

// Opens the file (it is written when the object goes); the folder is made when missing. With no
// configuration folder, or a file in UTF-16 or UTF-32, the settings are kept in memory and never written.
std::unique_ptr<wxFileConfig> Open();
// Empty when there is no configuration folder.
std::string FilePath();

// The debug log's mode for a preference value: exactly "file" 2, exactly "console" 1, anything else 0.
int LogModeFor(const std::string& value);
// Writes the empty value when the key is missing, then reads it.
std::string ReadLogDest(wxFileConfig& config);
std::string ReadWebServer();

} // namespace Preferences
