// Hands the chosen signals to a callback on the main thread, from the wx event loop (nested modal
// loops included), so the callback may do anything the program's own code does.
#pragma once
#include "platform/SignalPipe.h"

#include <wx/evtloopsrc.h>

#include <functional>
#include <initializer_list>
#include <memory>

class WxSignalWatch final : public wxEventLoopSourceHandler {
public:
    // Needs the application's traits, so create it once wx has started. `unlessIgnored`: as SignalPipe's.
    WxSignalWatch(std::initializer_list<int> signals, std::initializer_list<int> unlessIgnored,
                  std::function<void(int signal)> onSignal);
    // Stops watching, then gives the signals back their former dispositions.
    ~WxSignalWatch() override;

    // False when the signals could not be caught or the loop cannot watch them.
    bool Watching() const { return mSource != nullptr; }

    // wxEventLoopSourceHandler
    void OnReadWaiting() override;
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    platform::SignalPipe mPipe;
    std::function<void(int)> mOnSignal;
    std::unique_ptr<wxEventLoopSource> mSource;
};
