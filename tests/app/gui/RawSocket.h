// A client of the panel's hand-over socket that writes whatever bytes a test gives it, without blocking, so
// the panel it talks to can run in the same thread.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace gui_test {

class RawSocket {
public:
    explicit RawSocket(const std::string& path)
    {
        mFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // The listener's backlog takes the connection at once; accepting it is the server's business.
        if (mFd >= 0 && ::connect(mFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(mFd);
            mFd = -1;
        }
    }
    ~RawSocket()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool Connected() const { return mFd >= 0; }
    // True when all of `bytes` went into the socket.
    bool Send(const std::string& bytes)
    {
        return mFd >= 0 && ::send(mFd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Collects what the panel answered so far; true once it has closed its end.
    bool Closed()
    {
        char buffer[256];
        while (mFd >= 0) {
            const ssize_t got = ::recv(mFd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                mAnswer.append(buffer, size_t(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                mClosed = true;
            break;
        }
        return mClosed;
    }
    const std::string& Answer()
    {
        Closed();
        return mAnswer;
    }

private:
    int mFd = -1;
    std::string mAnswer;
    bool mClosed = false;
};

// The frames wx's own client sends (recorded between wx 3.2's wxClient and wxServer): a connect to
// `topic`, a poke of `data` under `item` in the private format, a request of `item`, the goodbye.
inline std::string Word(size_t length)
{
    std::string word;
    for (int i = 0; i < 4; ++i)
        word += char((length >> (8 * i)) & 0xFF);
    return word;
}
inline std::string ConnectFrame(const std::string& topic)
{
    return std::string(1, '\x0a') + Word(topic.size()) + topic;
}
inline std::string PokeFrame(const std::string& item, const std::string& data)
{
    return std::string(1, '\x03') + Word(item.size()) + item + '\x14' + Word(data.size()) + data;
}
inline std::string RequestFrame(const std::string& item)
{
    return std::string(1, '\x02') + Word(item.size()) + item + '\x14';
}
inline std::string GoodbyeFrame()
{
    return std::string(1, '\x0b');
}
// The second launch's whole conversation handing `path` over; the panel answers kTakenAnswer.
inline std::string HandOverFrames(const std::string& path)
{
    return ConnectFrame("open-mix-file") + PokeFrame("open", path) + RequestFrame("result") + GoodbyeFrame();
}
// Connected, then the request's reply carrying '1'.
inline const std::string kTakenAnswer = std::string("\x0a\x08\x01\x00\x00\x00" "1", 7);

} // namespace gui_test
