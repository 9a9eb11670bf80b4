// Delivers callbacks posted from any thread (discovery, the audio devices' listeners) into the wx event loop.
#pragma once

#include "platform/MainThread.h"

class WxMainThreadPoster final : public platform::MainThreadPoster {
public:
    void Post(std::function<void()> task) override;
};
