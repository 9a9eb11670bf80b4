// What a client writes to the panel's hand-over socket, in wx's IPC frames. The first byte sets the size of
// the pieces the rest arrives in (0 for one piece), as reads of a socket cut it anywhere; the session must
// hold at most one frame, answer only what it was asked and never hand on more than a path.
#include "app/HandOverSession.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = data[0] == 0 ? size : data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    HandOverSession::Clock::time_point now{};
    bool take = false;
    HandOverSession session(
        [&take](std::string_view path) {
            if (path.size() > HandOverSession::kMaxPathBytes)
                std::abort();
            take = !take;
            return take;
        },
        now);
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const bool open = session.Receive(bytes.substr(at, piece), now);
        if (session.Held() >= HandOverSession::kMaxFrameBytes)
            std::abort();
        // Every answer is a byte, or a byte, a length word and the one-byte result.
        if (session.TakeReply().size() > bytes.size())
            std::abort();
        if (!open)
            break;
        now += std::chrono::milliseconds(100);
    }
    session.Expired(now);
    return 0;
}
