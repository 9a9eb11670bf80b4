// Opening a mix file from the desktop while the panel runs: the second launch hands the file to the running
// panel over wx's IPC on a Unix-domain socket of the user's own ($XDG_RUNTIME_DIR/corvane-control-deck/,
// folder 0700, socket 0600), and the panel opens it as a file opened from the desktop.
#pragma once

#include <wx/ipc.h>

#include <functional>
#include <optional>
#include <string>

namespace MixFileHandOver {

constexpr const char* kFolderName = "corvane-control-deck";
constexpr const char* kSocketName = "panel.socket";
constexpr const char* kTopic = "open-mix-file";
constexpr const char* kOpenItem = "open";
constexpr const char* kResultItem = "result";
// A path longer than this is no path this system could open.
constexpr size_t kMaxPathBytes = 4096;

// The socket of this user's panel; empty when $XDG_RUNTIME_DIR is unset or not absolute, or the path
// would not fit a Unix-domain socket address.
std::string SocketPath();
// The message the second launch sends: `path` made absolute against `workingDir`.
std::string AbsolutePath(const std::string& path, const std::string& workingDir);
// What the panel accepts: the bytes of an absolute path, with no NUL and at most kMaxPathBytes, naming an
// existing regular file (symbolic links followed). Anything else is dropped.
std::optional<std::string> AcceptPath(const void* data, size_t size);
// Creates the socket's folder (0700) or checks the one there: a real folder of this user that no one
// else may enter. False when it is not fit to hold the socket.
bool PrepareFolder(const std::string& folder);

// The running panel's end. Accepted paths go to `open` on the main thread, from the event loop.
class Server final : public wxServer {
public:
    using OpenHandler = std::function<void(const std::string&)>;

    explicit Server(OpenHandler open);
    ~Server() override;
    // Listens on SocketPath(); false (and nothing listens) when there is no fit place for the socket.
    bool Start();

    // wxServer
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

private:
    OpenHandler mOpen;
};

// The second launch's end: hands `path` to the running panel. True only when a panel answered and took it.
bool HandToRunningPanel(const std::string& path);

} // namespace MixFileHandOver
