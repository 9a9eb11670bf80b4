// Turns chosen signals into bytes on a pipe, so that an event loop handles them later on its own
// thread instead of in the signal's context.
#pragma once
#include <initializer_list>
#include <vector>

#include <signal.h>

namespace platform {

class SignalPipe {
public:
    // Installs the handler for `signals`; the dispositions they had come back on destruction.
    // One instance per process at a time: the handler writes to the newest pipe.
    explicit SignalPipe(std::initializer_list<int> signals);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // False when the pipe or a handler could not be set up; nothing is caught then.
    bool Installed() const { return mInstalled; }
    // Readable while signals wait to be taken; for the event loop to watch.
    int ReadFd() const { return mReadFd; }
    // The signals received since the last call, in order of arrival; never blocks.
    std::vector<int> TakeSignals();

private:
    struct Previous {
        int signal;
        struct sigaction action;
    };

    int mReadFd = -1;
    int mWriteFd = -1;
    bool mInstalled = false;
    std::vector<Previous> mPrevious;
};

} // namespace platform
