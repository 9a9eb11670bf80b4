// A unix socket that takes connections and never speaks: a PipeWire daemon that never answers, placed
// where a client looks for one ($PIPEWIRE_RUNTIME_DIR/pipewire-0, or the name in PIPEWIRE_REMOTE under
// that folder; pipewire(1)). The kernel completes each connection into the listen queue (listen(2));
// nothing ever reads or answers it.
#pragma once
#include <string>

class SilentSocket {
public:
    explicit SilentSocket(const std::string& path);
    ~SilentSocket();
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    bool Listening() const { return mListening; }

private:
    std::string mPath;
    int mSocket = -1;
    bool mListening = false;
};
