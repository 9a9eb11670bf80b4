/*
 * Binds and listens on a unix socket without ever calling accept, and reports any failure of setup
 * only through Listening().
 */
#include "SilentSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kBacklog = 16;   // more than the calls a test leaves unanswered

} // namespace

SilentSocket::SilentSocket(const std::string& path) : mPath(path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused too, as the terminating zero needs a byte.
    if (path.size() >= sizeof address.sun_path)
        return;
    path.copy(address.sun_path, path.size());
    mSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    mListening = mSocket >= 0 &&
                 bind(mSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 listen(mSocket, kBacklog) == 0;
}

SilentSocket::~SilentSocket()
{
    if (mSocket >= 0)
        close(mSocket);
    if (mListening)
        unlink(mPath.c_str());
}
