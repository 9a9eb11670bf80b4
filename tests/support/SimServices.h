// Installs a simulated world's services, with simulated drivers, sleep and restart of its own, as the
// process's for as long as it lives, and puts back what was installed before: what a test that runs on a
// simulated world installs.
#pragma once
#include "platform/DriverControl.h"
#include "platform/Power.h"
#include "platform/Restart.h"
#include "sim/SimDriverControl.h"
#include "sim/SimPowerNotifications.h"
#include "sim/SimRestart.h"
#include "sim/SimWorld.h"

class SimServices {
public:
    explicit SimServices(platform::sim::SimWorld& world) : mWorld(world) {}
    SimServices(const SimServices&) = delete;
    SimServices& operator=(const SimServices&) = delete;

    platform::sim::SimWorld& World() { return mWorld; }
    platform::sim::SimDriverControl& Drivers() { return mDrivers; }
    platform::sim::SimPowerNotifications& Power() { return mPower; }
    platform::sim::SimRestart& Restart() { return mRestart; }

private:
    platform::sim::SimWorld& mWorld;   // not owned
    platform::sim::SimDriverControl mDrivers;
    platform::sim::SimPowerNotifications mPower;
    platform::sim::SimRestart mRestart;
    platform::sim::ScopedSimWorld mInstalledWorld{mWorld};
    platform::ScopedDriverControl mInstalledDrivers{mDrivers};
    platform::ScopedPowerNotifications mInstalledPower{mPower};
    platform::ScopedRestart mInstalledRestart{mRestart};
};
