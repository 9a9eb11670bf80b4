#include "app/wx/MixFileHandOver.h"

#include "platform/Paths.h"

#include <wx/ipc.h>
#include <wx/log.h>

#include <glib-unix.h>
#include <glib.h>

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

namespace MixFileHandOver {

namespace {

constexpr mode_t kSocketMode = 0600;
constexpr mode_t kOthersBits = 0077;
constexpr char kAccepted = HandOverSession::kTaken;
// One read of a connection at a time, so a busy client cannot hold the main loop.
constexpr size_t kReadBytes = 4096;
constexpr unsigned kSweepSeconds = 1;
constexpr int kBacklog = 8;

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

wxString FileName(const std::string& path)
{
    return wxString(path.c_str(), *wxConvFileName);
}

// A folder of this user, not a link, that no one else may enter.
bool IsPrivateFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & kOthersBits) == 0;
}

} // namespace

std::string SocketPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return std::string();
    std::string path = std::string(runtime) + "/" + kFolderName + "/" + kSocketName;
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
                                         [&owner](std::string_view data) {
                                             std::optional<std::string> path = AcceptPath(data.data(), data.size());
                                             if (!path)
                                                 return false;
                                             // Only the newest waits: each sets the whole mix.
                                             owner.mAccepted = std::move(path);
                                             return true;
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
    const std::string reply = connection.session.TakeReply();
    // The answers are a few bytes; a client that leaves them unread until the socket is full is dropped.
    const bool sent = reply.empty() ||
                      ::send(connection.fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
                          ssize_t(reply.size());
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

bool HandToRunningPanel(const std::string& path)
{
    const std::string socket = SocketPath();
    if (socket.empty())
        return false;
    char cwd[PATH_MAX] = {};
    if (!::getcwd(cwd, sizeof cwd))
        return false;
    const std::string absolute = AbsolutePath(path, cwd);
    if (!AcceptPath(absolute.data(), absolute.size()))
        return false;
    // Only a panel of this user's may be told which file the user opens.
    struct stat folder {};
    if (::lstat(FolderOf(socket).c_str(), &folder) != 0 || !IsPrivateFolder(folder))
        return false;

    wxLogNull quiet;
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("localhost", FileName(socket), kTopic));
    if (!connection)
        return false;
    bool taken = connection->Poke(kOpenItem, absolute.data(), absolute.size(), wxIPC_PRIVATE);
    if (taken) {
        size_t size = 0;
        const void* reply = connection->Request(kResultItem, &size, wxIPC_PRIVATE);
        taken = reply && size == 1 && *static_cast<const char*>(reply) == kAccepted;
    }
    connection->Disconnect();
    return taken;
}

} // namespace MixFileHandOver
