#include "platform/SignalPipe.h"

#include <atomic>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The handler reads only this: a lock-free atomic is safe in a signal's context.
std::atomic<int> g_SignalWriteFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Only async-signal-safe work: one write, with errno kept for the code it interrupted. A full
// pipe drops the byte; the reader has plenty waiting already.
void WriteSignal(int signal)
{
    const int savedErrno = errno;
    const int fd = g_SignalWriteFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

SignalPipe::SignalPipe(std::initializer_list<int> signals, std::initializer_list<int> unlessIgnored)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    mReadFd = fds[0];
    mWriteFd = fds[1];
    g_SignalWriteFd.store(mWriteFd);

    struct sigaction action {};
    action.sa_handler = &WriteSignal;
    sigemptyset(&action.sa_mask);
    // Slow calls the signal interrupts carry on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    mInstalled = true;
    for (const int signal : signals)
        Catch(signal, action, false);
    for (const int signal : unlessIgnored)
        Catch(signal, action, true);
}

void SignalPipe::Catch(int signal, const struct sigaction& action, bool unlessIgnored)
{
    Previous previous{signal, {}};
    if (signal <= 0 || signal > UCHAR_MAX || sigaction(signal, nullptr, &previous.action) != 0) {
        mInstalled = false;
        return;
    }
    // signal(7), execve(2): an ignored disposition survives exec, so it is what our starter asked for.
    if (unlessIgnored && previous.action.sa_handler == SIG_IGN && !(previous.action.sa_flags & SA_SIGINFO))
        return;
    if (sigaction(signal, &action, nullptr) != 0) {
        mInstalled = false;
        return;
    }
    mPrevious.push_back(previous);
}

bool SignalPipe::Catches(int signal) const
{
    for (const Previous& previous : mPrevious) {
        if (previous.signal == signal)
            return true;
    }
    return false;
}

SignalPipe::~SignalPipe()
{
    for (const Previous& previous : mPrevious)
        sigaction(previous.signal, &previous.action, nullptr);
    // A newer pipe may have taken over the handler; leave its descriptor alone.
    int mine = mWriteFd;
    g_SignalWriteFd.compare_exchange_strong(mine, -1);
    if (mReadFd >= 0)
        close(mReadFd);
    if (mWriteFd >= 0)
        close(mWriteFd);
}

std::vector<int> SignalPipe::TakeSignals()
{
    std::vector<int> signals;
    if (mReadFd < 0)
        return signals;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t got = read(mReadFd, bytes, sizeof bytes);
        if (got > 0) {
            signals.insert(signals.end(), bytes, bytes + got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return signals;
    }
}

} // namespace platform
