/*
 * Maps driver and result codes to fixed words, and keeps the process-wide driver control in one
 * slot that the setter swaps and the getter reads.
 */
#include "platform/DriverControl.h"

#include "platform/ServiceSlot.h"

namespace platform {

const char* DriverName(FireWireAudioDriver driver)
{
    switch (driver) {
    case FireWireAudioDriver::MLanAudio:
        return "mLAN audio driver";
    case FireWireAudioDriver::FireWireAudio:
        return "FireWire audio driver";
    }
    // Reached only by a value outside the enum, such as a cast integer. Without a default label,
    // compilers that check switches can warn when a new driver has no case.
    return "unknown driver";
}

const char* DriverResultName(DriverResult result)
{
    switch (result) {
    case DriverResult::Done:
        return "done";
    case DriverResult::NotLoaded:
        return "not loaded";
    case DriverResult::NoRights:
        return "no rights";
    case DriverResult::Failed:
        return "failed";
    case DriverResult::NotStarted:
        return "tool not started";
    }
    return "unknown";
}

namespace {

ServiceSlot<DriverControl> g_DriverControl("DriverControl");

} // namespace

DriverControl& GetDriverControl()
{
    return g_DriverControl.Get();
}

DriverControl* SetDriverControl(DriverControl* control)
{
    return g_DriverControl.Set(control);
}

} // namespace platform
