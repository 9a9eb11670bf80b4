/*
 * Simulates the loading and unloading of audio drivers as pure state, with no real driver touched.
 * RequestAdminRights decides whether later loads and unloads get through; each of these then
 * checks the rights, the installation and a scripted fault before it changes the loaded flag.
 * Calls from the DriverControl side are logged before they are judged, so refused ones appear in
 * Calls() too. One mutex guards the log, the rights and the driver states.
 */
#include "sim/SimDriverControl.h"

#include <utility>

namespace platform::sim {

SimDriverControl& SimDriverControl::Default()
{
    static SimDriverControl& drivers = *new SimDriverControl;
    return drivers;
}

AdminRights SimDriverControl::RequestAdminRights()
{
    std::lock_guard lock(mMutex);
    mCalls.push_back({Call::RequestRights});
    // Rights follow the latest answer, so a refused request also takes back rights granted
    // earlier. SetRightsAnswer alone changes nothing until the next request.
    mRightsHeld = mRightsAnswer == AdminRights::Granted;
    return mRightsAnswer;
}

bool SimDriverControl::DriverInstalled(FireWireAudioDriver driver)
{
    std::lock_guard lock(mMutex);
    mCalls.push_back({Call::Installed, driver});
    return State(driver).installed;
}

DriverResult SimDriverControl::UnloadDriver(FireWireAudioDriver driver)
{
    std::lock_guard lock(mMutex);
    mCalls.push_back({Call::Unload, driver});
    DriverState& state = State(driver);
    if (!mRightsHeld)
        return DriverResult::NoRights;
    if (!state.installed)
        return DriverResult::NotStarted;
    // A fault is used up when reported: exchange puts Done back, so a retry goes through. The
    // driver stays loaded, and the fault wins over NotLoaded.
    if (state.unloadFault != DriverResult::Done)
        return std::exchange(state.unloadFault, DriverResult::Done);
    if (!state.loaded)
        return DriverResult::NotLoaded;
    state.loaded = false;
    return DriverResult::Done;
}

DriverResult SimDriverControl::LoadDriver(FireWireAudioDriver driver, DriverLoadMode mode)
{
    std::lock_guard lock(mMutex);
    mCalls.push_back({Call::Load, driver, mode});
    DriverState& state = State(driver);
    if (!mRightsHeld)
        return DriverResult::NoRights;
    if (!state.installed)
        return DriverResult::NotStarted;
    if (state.loadFault != DriverResult::Done)
        return std::exchange(state.loadFault, DriverResult::Done);
    // Loading a driver that is already loaded succeeds as well.
    state.loaded = true;
    return DriverResult::Done;
}

void SimDriverControl::SetRightsAnswer(AdminRights answer)
{
    std::lock_guard lock(mMutex);
    mRightsAnswer = answer;
}

void SimDriverControl::SetInstalled(FireWireAudioDriver driver, bool installed)
{
    std::lock_guard lock(mMutex);
    State(driver).installed = installed;
    // Installing also loads the driver and removing it unloads it; scripted faults stay.
    State(driver).loaded = installed;
}

void SimDriverControl::FailUnload(FireWireAudioDriver driver, DriverResult result)
{
    std::lock_guard lock(mMutex);
    State(driver).unloadFault = result;
}

void SimDriverControl::FailLoad(FireWireAudioDriver driver, DriverResult result)
{
    std::lock_guard lock(mMutex);
    State(driver).loadFault = result;
}

bool SimDriverControl::IsLoaded(FireWireAudioDriver driver) const
{
    std::lock_guard lock(mMutex);
    return State(driver).loaded;
}

std::vector<SimDriverControl::Call> SimDriverControl::Calls() const
{
    std::lock_guard lock(mMutex);
    return mCalls;
}

void SimDriverControl::ClearCalls()
{
    std::lock_guard lock(mMutex);
    mCalls.clear();
}

// Callers hold mMutex, as the reference points into shared state.
SimDriverControl::DriverState& SimDriverControl::State(FireWireAudioDriver driver)
{
    return mDrivers[static_cast<size_t>(driver)];
}

const SimDriverControl::DriverState& SimDriverControl::State(FireWireAudioDriver driver) const
{
    return mDrivers[static_cast<size_t>(driver)];
}

} // namespace platform::sim
