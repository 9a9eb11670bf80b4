// Posts tasks into the wx event loop, so they run on the main thread; safe from any thread.
#pragma once
#include "platform/MainThread.h"

class WxMainThreadPoster final : public platform::MainThreadPoster {
public:
    // Queues the task behind the events already waiting and returns at once. Tasks posted when no
    // application object exists are dropped.
    void Post(std::function<void()> task) override;
};
