// The simulated unit's restarts: how long it stays away, what it answers meanwhile and the firmware it
// comes back with.
#include "sim/SimUnit.h"

#include "platform/Clock.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Registers.h"

namespace platform::sim {

using namespace UnitRegisters;

void SimUnit::StartRestart()
{
    mRestartUntilUs = platform::GetClock().NowUs() + mRestartDurationUs;
    ++mRestarts;
    // A restart boots whatever firmware the boot loader last stored.
    ReadFirmwareVersionFile();
    mBootInfo[bootloader::kBootInfoVersionWord] = mConfig.firmwareVersion;
}

void SimUnit::Restart()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        StartRestart();
    }
    Finish(Effect::Restart);
}

bool SimUnit::IsRestarting() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return platform::GetClock().NowUs() < mRestartUntilUs;
}

int SimUnit::Restarts() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mRestarts;
}

void SimUnit::SetRestartDurationUs(uint64_t us)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mRestartDurationUs = us;
}

void SimUnit::SetRestartAnswer(IOReturn result)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mRestartAnswer = result;
}

} // namespace platform::sim
