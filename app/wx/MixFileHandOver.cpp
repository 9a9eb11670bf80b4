#include "app/wx/MixFileHandOver.h"

#include <wx/app.h>
#include <wx/log.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace MixFileHandOver {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kSocketMode = 0600;
constexpr mode_t kOthersBits = 0077;
constexpr char kAccepted = '1';
constexpr char kRefused = '0';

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

// One client's session: a poke of the path to open, then a request for whether it was taken.
class Connection final : public wxConnection {
public:
    explicit Connection(Server::OpenHandler open) : mOpen(std::move(open)) {}

    bool OnPoke(const wxString& /*topic*/, const wxString& item, const void* data, size_t size,
                wxIPCFormat format) override
    {
        mAccepted = false;
        if (item != kOpenItem || format != wxIPC_PRIVATE)
            return false;
        std::optional<std::string> path = AcceptPath(data, size);
        if (!path)
            return false;
        mAccepted = true;
        // Opened from the event loop, not from inside the socket's event: the load may run a modal loop.
        wxTheApp->CallAfter([open = mOpen, file = *path] { open(file); });
        return true;
    }

    const void* OnRequest(const wxString& /*topic*/, const wxString& item, size_t* size,
                          wxIPCFormat /*format*/) override
    {
        if (item != kResultItem) {
            *size = 0;
            return nullptr;
        }
        mReply = mAccepted ? kAccepted : kRefused;
        *size = 1;
        return &mReply;
    }

    // Commands are no part of the exchange; the base would assert on them.
    bool OnExecute(const wxString& /*topic*/, const void* /*data*/, size_t /*size*/, wxIPCFormat /*format*/) override
    {
        return false;
    }

private:
    Server::OpenHandler mOpen;
    bool mAccepted = false;
    char mReply = kRefused;
};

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
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & kOthersBits) != 0 && ::chmod(folder.c_str(), kFolderMode) != 0)
        return false;
    return true;
}

Server::Server(OpenHandler open) : mOpen(std::move(open)) {}

Server::~Server() = default;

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
    if (!Create(FileName(path)))
        return false;
    return ::chmod(path.c_str(), kSocketMode) == 0;
}

wxConnectionBase* Server::OnAcceptConnection(const wxString& topic)
{
    if (topic != kTopic)
        return nullptr;
    return new Connection(mOpen);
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
