// Turns chosen signals into bytes on a pipe, so that an event loop handles them later on its own
// thread instead of in the signal's context.
#pragma once
#include <initializer_list>
#include <vector>

#include <signal.h>

namespace platform {

// What ends either program as its Quit does: SIGTERM always; SIGINT and SIGHUP unless it was started with
// them ignored, as nohup and a shell's background jobs start it.
inline constexpr std::initializer_list<int> kQuitSignals{SIGTERM};
inline constexpr std::initializer_list<int> kQuitSignalsUnlessIgnored{SIGINT, SIGHUP};

class SignalPipe {
public:
    // Installs the handler for `signals`, and for those of `unlessIgnored` that the process did not find
    // ignored (nohup ignores SIGHUP, a shell's background job SIGINT; they stay so); the dispositions they
    // had come back on destruction. One instance per process at a time: the handler writes to the newest pipe.
    explicit SignalPipe(std::initializer_list<int> signals, std::initializer_list<int> unlessIgnored = {});
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // False when the pipe or a handler could not be set up; nothing is caught then.
    bool Installed() const { return mInstalled; }
    // Whether `signal` reaches the pipe: false for one left ignored, or not asked for.
    bool Catches(int signal) const;
    // Readable while signals wait to be taken; for the event loop to watch.
    int ReadFd() const { return mReadFd; }
    // The signals received since the last call, in order of arrival; never blocks.
    std::vector<int> TakeSignals();

private:
    void Catch(int signal, const struct sigaction& action, bool unlessIgnored);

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
