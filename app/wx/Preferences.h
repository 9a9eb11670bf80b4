// The control panel's preference file: a wxFileConfig in the user's configuration folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class wxFileConfig;

namespace Preferences {

constexpr const char* kLogDestKey = "CorvaneDeckLogDest";
// The maker's web server that the Help menu's pages live on, as scheme and host.
constexpr const char* kWebServerKey = "CorvaneDeckWebServer";
constexpr const char* kDefaultWebServer = "https://www.orvalen.example";

// The few lines of settings fit many times over; a longer file is not one this program wrote.
constexpr uint64_t kMaxFileBytes = 64 * 1024;

// Opens the file; when a setting was changed, it is saved as the object goes, through the atomic writer
// (through a link in the file's place, as every save is), and the folder is made when missing. With no
// configuration folder, or a file CheckFile refuses, the settings are the defaults, kept in memory and
// never written. Only a file read whole as UTF-8 is ever saved: one in UTF-16 or UTF-32, one that is not
// strict UTF-8 (read as Latin-1) or one holding NUL bytes (UTF-16 without its mark, say) is read as well
// as it can be and left as it is.
std::unique_ptr<wxFileConfig> Open();
// 0 when the file at `path` may be handed to wx: a regular file of at most kMaxFileBytes, or none at
// all. Otherwise the errno value of CheckRegularFile.
int CheckFile(const std::string& path);
// Empty when there is no configuration folder.
std::string FilePath();

// The debug log's mode for a preference value: exactly "file" 2, exactly "console" 1, anything else 0.
int LogModeFor(const std::string& value);
// Writes the empty value when the key is missing, then reads it.
std::string ReadLogDest(wxFileConfig& config);
std::string ReadWebServer();

} // namespace Preferences
