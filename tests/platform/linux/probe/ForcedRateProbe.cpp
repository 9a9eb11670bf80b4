// The control panel's hold on PipeWire's graph rate, in a process of its own that a test can signal:
// it installs the panel's Linux services over a sysfs testbed, sets the unit's rate through the audio
// driver link, prints "forced", and waits. A SIGINT, SIGTERM or SIGHUP (through the signal pipe that the
// panel's event loop watches) or the end of its input (the panel's Quit) ends the wait, and it leaves
// as the panel does: the audio driver link closes and goes, then the services. With SILENT_REMOTE, the
// link closes while PIPEWIRE_REMOTE names that socket, which never answers: the daemon is too slow for
// the close, and the services' end is left to put the rate back.
//
// corvane-forced-rate-probe SYS_ROOT PROC_ROOT GUID_HEX HZ [SILENT_REMOTE]
#include "platform/SignalPipe.h"
#include "platform/linux/LinuxServices.h"
#include "unit/AudioDriver.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kUsage = 2;
constexpr int kNoSignals = 3;
constexpr int kNotForced = 4;

// Until a signal or the end of the input.
void Wait(platform::SignalPipe& signals)
{
    pollfd fds[] = {{signals.ReadFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if ((fds[0].revents & POLLIN) && !signals.TakeSignals().empty())
            return;
        if (fds[1].revents) {
            char byte = 0;
            if (read(STDIN_FILENO, &byte, 1) <= 0)
                return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s SYS_ROOT PROC_ROOT GUID_HEX HZ [SILENT_REMOTE]\n", argv[0]);
        return kUsage;
    }
    platform::SignalPipe signals({SIGINT, SIGTERM, SIGHUP});
    if (!signals.Installed())
        return kNoSignals;
    const platform::linux_backend::AlsaAudioDevices::Roots roots{argv[1], argv[2]};
    const uint64_t guid = std::strtoull(argv[3], nullptr, 16);
    const int hz = std::atoi(argv[4]);

    auto services =
        platform::linux_backend::InstallLinuxServices(platform::linux_backend::LinuxProgram::ControlPanel, roots);
    auto driver = std::make_unique<AudioDriver>();
    if (!driver->Open(guid) || driver->SetSampleRate(hz) != AudioDriver::kSetRateOK)
        return kNotForced;
    std::printf("forced\n");
    std::fflush(stdout);

    Wait(signals);
    if (argc == 6) {
        setenv("PIPEWIRE_REMOTE", argv[5], 1);
        driver->Close();
        unsetenv("PIPEWIRE_REMOTE");
    } else {
        driver->Close();
    }
    driver.reset();
    services.reset();
    return 0;
}
