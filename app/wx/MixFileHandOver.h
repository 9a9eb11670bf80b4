// Opening a mix file from the desktop while the panel runs: the second launch hands the file to the running
// panel in the frames of wx's socket IPC on a Unix-domain socket of the user's own
// ($XDG_RUNTIME_DIR/corvane-control-deck/, folder 0700, socket 0600), and the panel opens it as a file opened
// from the desktop.
#pragma once

#include "app/HandOverSession.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MixFileHandOver {

constexpr const char* kSocketName = "panel.socket";
constexpr const char* kTopic = HandOverSession::kTopic;
constexpr const char* kOpenItem = HandOverSession::kOpenItem;
constexpr const char* kResultItem = HandOverSession::kResultItem;
constexpr size_t kMaxPathBytes = HandOverSession::kMaxPathBytes;
// More clients at once than any desktop starts; a further one is closed as it comes.
constexpr size_t kMaxConnections = 8;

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

// The running panel's end. It listens on the main loop (GLib's default context) and never blocks it: each
// connection is read as its bytes arrive, a frame's lengths are checked before it is read, and a
// connection silent or stuck within a frame past HandOverSession::kSilenceLimit is dropped.
class Server final {
public:
    using OpenHandler = std::function<void(const std::string&)>;
    using Clock = HandOverSession::Clock;

    // Accepted paths go to `open` from the main loop, after the socket's event has returned (the load may
    // run a modal loop); of paths taken before it runs, only the newest. `now` stands in for the clock in
    // tests.
    explicit Server(OpenHandler open, std::function<Clock::time_point()> now = Clock::now);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on SocketPath(); false (and nothing listens) when there is no fit place for the socket.
    bool Start();
    // Drops the connections past the silence limit; the main loop calls it every second.
    void DropExpired();
    size_t Connections() const { return mConnections.size(); }
    // Bytes held of frames not yet whole, over every connection.
    size_t Held() const;

private:
    struct Connection;
    void Accept();
    void Read(Connection& connection);
    void Close(Connection& connection);
    void Deliver();

    OpenHandler mOpen;
    std::function<Clock::time_point()> mNow;
    std::string mPath;
    int mListener = -1;
    unsigned mListenWatch = 0;
    unsigned mSweep = 0;
    unsigned mDelivery = 0;
    std::optional<std::string> mAccepted;
    std::vector<std::unique_ptr<Connection>> mConnections;
};

// How long the second launch waits for the running panel's answer: a panel that answers at all does so at
// once, and a stopped one must not keep the launch waiting without a window.
constexpr std::chrono::milliseconds kAnswerLimit{3000};

struct HandOverResult {
    enum class Kind {
        kTaken,        // the running panel took the file
        kUnreadable,   // the file cannot be read here; `error` says why, as a load would
        kUnreachable,  // no panel listens where this launch looks: another runtime folder, none, no socket
        kNoAnswer,     // a panel was reached, but did not take the file in time
    };
    Kind kind = Kind::kUnreachable;
    int error = 0;   // errno value, for kUnreadable
};

// The second launch's end: checks that `path` (bytes, relative to the working folder or absolute) can be
// read as a mix file, then hands it to the running panel, waiting at most `answerLimit` for its answer.
HandOverResult HandToRunningPanel(const std::string& path, std::chrono::milliseconds answerLimit = kAnswerLimit);
// The second launch's error box for a file it could not hand over; `path` as the user gave it.
std::string RefusalText(const std::string& path, const HandOverResult& result);

} // namespace MixFileHandOver
