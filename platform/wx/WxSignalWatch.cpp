/*
 * Turns a readable signal pipe into OnReadWaiting calls, which pass each signal taken to the
 * callback.
 */
#include "platform/wx/WxSignalWatch.h"

WxSignalWatch::WxSignalWatch(std::initializer_list<int> signals, std::initializer_list<int> unlessIgnored,
                             std::function<void(int signal)> onSignal)
    : mPipe(signals, unlessIgnored), mOnSignal(std::move(onSignal))
{
    if (mPipe.Installed())
        mSource.reset(wxEventLoopBase::AddSourceForFD(mPipe.ReadFd(), this, wxEVENT_SOURCE_INPUT));
}

// Members go in reverse order, so the event source is gone before its pipe.
WxSignalWatch::~WxSignalWatch() = default;

void WxSignalWatch::OnReadWaiting()
{
    for (const int signal : mPipe.TakeSignals())
        mOnSignal(signal);
}
