#include "app/wx/MixFileHandOver.h"

#include "app/AppTexts.h"
#include "app/MixFile.h"
#include "platform/Paths.h"

#include <glib-unix.h>
#include <glib.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace MixFileHandOver {

namespace {

constexpr mode_t kSocketMode = 0600;
constexpr mode_t kOthersBits = 0077;
// One read of a connection at a time, so a busy client cannot hold the main loop.
constexpr size_t kReadBytes = 4096;
constexpr unsigned kSweepSeconds = 1;
constexpr int kBacklog = 8;

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// A folder of this user, not a link, that no one else may enter.
bool IsPrivateFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & kOthersBits) == 0;
}

} // namespace

std::string SocketPath()
{
    const std::string folder = platform::RuntimeDir();
    if (folder.empty())
        return std::string();
    std::string path = folder + "/" + kSocketName;
    if (path.size() >= sizeof(sockaddr_un{}.sun_path))
        return std::string();
    return path;
}

std::string AbsolutePath(const std::string& path, const std::string& workingDir)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return workingDir + "/" + path;
}

std::optional<std::string> AcceptPath(const void* data, size_t size)
{
    if (!data || size == 0 || size > kMaxPathBytes)
        return std::nullopt;
    std::string path(static_cast<const char*>(data), size);
    if (path[0] != '/' || path.find('\0') != std::string::npos)
        return std::nullopt;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return path;
}

bool PrepareFolder(const std::string& folder)
{
    return platform::MakePrivateFolder(folder);
}

struct Server::Connection {
    Connection(Server& owner, int socket)
        : server(owner), fd(socket), session(
                                         [](std::string_view data) {
                                             return AcceptPath(data.data(), data.size()).has_value();
                                         },
                                         owner.mNow())
    {
    }
    Server& server;
    int fd = -1;
    unsigned watch = 0;
    HandOverSession session;
};

Server::Server(OpenHandler open, std::function<Clock::time_point()> now)
    : mOpen(std::move(open)), mNow(std::move(now))
{
}

Server::~Server()
{
    while (!mConnections.empty())
        Close(*mConnections.back());
    for (unsigned source : {mListenWatch, mSweep, mDelivery}) {
        if (source != 0)
            g_source_remove(source);
    }
    if (mListener >= 0) {
        ::close(mListener);
        ::unlink(mPath.c_str());
    }
}

bool Server::Start()
{
    const std::string path = SocketPath();
    if (path.empty() || !PrepareFolder(FolderOf(path)))
        return false;
    // Only this panel listens here (it holds the single-instance lock): a socket left behind by one that
    // ended without cleaning up is replaced; anything else in the folder is left alone.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid() || ::unlink(path.c_str()) != 0)
            return false;
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(listener);
        return false;
    }
    if (::chmod(path.c_str(), kSocketMode) != 0 || ::listen(listener, kBacklog) != 0) {
        ::close(listener);
        ::unlink(path.c_str());
        return false;
    }
    mListener = listener;
    mPath = path;
    mListenWatch = g_unix_fd_add(
        mListener, G_IO_IN,
        [](int, GIOCondition, void* self) {
            static_cast<Server*>(self)->Accept();
            return gboolean(G_SOURCE_CONTINUE);
        },
        this);
    mSweep = g_timeout_add_seconds(
        kSweepSeconds,
        [](void* self) {
            static_cast<Server*>(self)->DropExpired();
            return gboolean(G_SOURCE_CONTINUE);
        },
        this);
    return true;
}

void Server::Accept()
{
    const int fd = ::accept4(mListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (mConnections.size() >= kMaxConnections) {
        ::close(fd);
        return;
    }
    mConnections.push_back(std::make_unique<Connection>(*this, fd));
    Connection* connection = mConnections.back().get();
    connection->watch = g_unix_fd_add(
        fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](int, GIOCondition, void* data) {
            auto* self = static_cast<Connection*>(data);
            self->server.Read(*self);
            return gboolean(G_SOURCE_CONTINUE);
        },
        connection);
}

void Server::Read(Connection& connection)
{
    char bytes[kReadBytes];
    const ssize_t got = ::recv(connection.fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    const bool open = got > 0 && connection.session.Receive(std::string_view(bytes, size_t(got)), mNow());
    std::optional<std::string> promised;
    const std::string reply = connection.session.TakeReply(&promised);
    // The answers are a few bytes; a client that leaves them unread until the socket is full is dropped.
    const bool sent = reply.empty() ||
                      ::send(connection.fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
                          ssize_t(reply.size());
    // A file is opened only once the client has its answer that it is: one that gave up waiting (this panel
    // was stopped, say) has closed or shut its end, so the send fails (EPIPE), and it has told its user that
    // the file was not opened. Only the newest waits: each sets the whole mix.
    if (sent && promised)
        mAccepted = std::move(promised);
    if (mAccepted && mDelivery == 0) {
        mDelivery = g_idle_add(
            [](void* self) {
                static_cast<Server*>(self)->Deliver();
                return gboolean(G_SOURCE_REMOVE);
            },
            this);
    }
    if (!open || !sent)
        Close(connection);
}

void Server::Deliver()
{
    // The load may run a modal loop in which this server takes further files, or is destroyed: nothing
    // here is touched once the file is handed on.
    mDelivery = 0;
    const std::string path = std::move(*mAccepted);
    mAccepted.reset();
    OpenHandler open = mOpen;
    open(path);
}

void Server::Close(Connection& connection)
{
    // The connection goes last: this may run from its own watch.
    g_source_remove(connection.watch);
    ::close(connection.fd);
    for (auto it = mConnections.begin(); it != mConnections.end(); ++it) {
        if (it->get() == &connection) {
            mConnections.erase(it);
            return;
        }
    }
}

void Server::DropExpired()
{
    const Clock::time_point now = mNow();
    for (size_t i = mConnections.size(); i-- > 0;) {
        if (mConnections[i]->session.Expired(now))
            Close(*mConnections[i]);
    }
}

size_t Server::Held() const
{
    size_t held = 0;
    for (const auto& connection : mConnections)
        held += connection->session.Held();
    return held;
}

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Milliseconds left until `deadline`, for poll(); 0 once it has passed.
int MsLeft(Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on `fd` until `deadline`; false when the time is up or the wait failed.
bool WaitFor(int fd, short events, Deadline deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, MsLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// The panel's answer to `frames` on the socket at `socketPath`, by `deadline`; nullopt when no panel
// listens there.
std::optional<HandOverSession::Answer> Converse(const std::string& socketPath, const std::string& frames,
                                                Deadline deadline)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    std::optional<HandOverSession::Answer> answer;
    // connect(2): a socket gone (ENOENT), one no one listens on (ECONNREFUSED) or of another kind
    // (EPROTOTYPE) is no panel. A full backlog (EAGAIN) is a panel that listens but does not take
    // connections: reached, and no answer.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EAGAIN)
            answer = HandOverSession::Answer::kPending;
    } else {
        size_t sent = 0;
        while (sent < frames.size() && WaitFor(fd, POLLOUT, deadline)) {
            const ssize_t n = ::send(fd, frames.data() + sent, frames.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            sent += n > 0 ? size_t(n) : 0;
        }
        std::string received;
        answer = HandOverSession::Answer::kPending;
        // Reads what is there: false at the end of the stream or on an error, and, when `wait` is false,
        // once nothing more is there.
        auto receive = [&](bool wait) {
            char bytes[64];
            const ssize_t n = ::recv(fd, bytes, sizeof bytes, wait ? 0 : MSG_DONTWAIT);
            if (n > 0) {
                received.append(bytes, size_t(n));
                answer = HandOverSession::ReadAnswer(received);
                return true;
            }
            return n < 0 && (errno == EINTR || (wait && errno == EAGAIN));
        };
        while (sent == frames.size() && answer == HandOverSession::Answer::kPending &&
               WaitFor(fd, POLLIN, deadline) && receive(true)) {
        }
        // Giving up: from the shut-down on, the panel can send nothing more here (the kernel refuses it with
        // EPIPE), and it opens a file only once its answer went out. An answer that came in before it is
        // still read, so the panel and this launch agree on whether the file is opened.
        if (answer == HandOverSession::Answer::kPending && ::shutdown(fd, SHUT_RD) == 0) {
            while (answer == HandOverSession::Answer::kPending && receive(false)) {
            }
        }
    }
    ::close(fd);
    return answer;
}

} // namespace

HandOverResult HandToRunningPanel(const std::string& path, std::chrono::milliseconds answerLimit)
{
    const Deadline deadline = std::chrono::steady_clock::now() + answerLimit;
    char cwd[PATH_MAX] = {};
    if (path.empty() || (path[0] != '/' && !::getcwd(cwd, sizeof cwd)))
        return {HandOverResult::Kind::kUnreadable, path.empty() ? ENOENT : errno};
    const std::string absolute = AbsolutePath(path, cwd);
    // What a load of the file would say is wrong with it, said here: the panel could only drop it.
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    if (const int error = MixFile::ReadFromDisk(absolute, &bytes, &size); error != 0)
        return {HandOverResult::Kind::kUnreadable, error};
    if (absolute.size() > kMaxPathBytes)
        return {HandOverResult::Kind::kUnreadable, ENAMETOOLONG};

    const std::string socket = SocketPath();
    // Only a panel of this user's may be told which file the user opens.
    struct stat folder {};
    struct stat listener {};
    if (socket.empty() || ::lstat(FolderOf(socket).c_str(), &folder) != 0 || !IsPrivateFolder(folder) ||
        ::lstat(socket.c_str(), &listener) != 0 || !S_ISSOCK(listener.st_mode) || listener.st_uid != ::geteuid())
        return {HandOverResult::Kind::kUnreachable, 0};
    const std::optional<HandOverSession::Answer> answer =
        Converse(socket, HandOverSession::ClientFrames(absolute), deadline);
    if (!answer)
        return {HandOverResult::Kind::kUnreachable, 0};
    if (*answer != HandOverSession::Answer::kTaken)
        return {HandOverResult::Kind::kNoAnswer, 0};
    return {HandOverResult::Kind::kTaken, 0};
}

std::string RefusalText(const std::string& path, const HandOverResult& result)
{
    switch (result.kind) {
    case HandOverResult::Kind::kTaken:
        return std::string();
    case HandOverResult::Kind::kUnreadable:
        return MixFile::FailureText(MixFile::FileRole::kMix, MixFile::FileStep::kRead, path, result.error);
    case HandOverResult::Kind::kUnreachable:
        return std::string(AppTexts::kPanelNotReached) + path + AppTexts::kPanelDidNotAnswerEnd;
    case HandOverResult::Kind::kNoAnswer:
        break;
    }
    return std::string(AppTexts::kPanelDidNotAnswer) + path + AppTexts::kPanelDidNotAnswerEnd;
}

} // namespace MixFileHandOver
