// The simulated world for tests of the unit's upper layers: virtual time, a main thread pumped by hand,
// a bus and world of their own, and the debug log captured to a file.
#pragma once
#include "platform/Clock.h"
#include "platform/FireWireAudio.h"
#include "platform/MainThread.h"
#include "sim/SimBus.h"
#include "sim/SimWorld.h"
#include "tests/support/SimServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One coefficient access as the unit saw it, whatever transfer carried it.
struct CoeffAccess {
    bool write = false;
    uint32_t id = 0;
    uint32_t value = 0;   // written, or read back (0 for a failed read)
    IOReturn result = kIOReturnSuccess;

    bool operator==(const CoeffAccess&) const = default;
};
CoeffAccess Read(uint32_t id, uint32_t value);
CoeffAccess Write(uint32_t id, uint32_t value);
// For gtest messages.
void PrintTo(const CoeffAccess& access, std::ostream* os);
// "R84" for a read, "W117=18" for a write (decimal), so a trace reads like the sequence it pins down.
std::vector<std::string> Steps(const std::vector<CoeffAccess>& accesses);
platform::sim::SimScenario Scenario(std::vector<platform::sim::SimScenario::Unit> units);

class SimFixture {
public:
    explicit SimFixture(const platform::sim::SimScenario& scenario);
    ~SimFixture();
    SimFixture(const SimFixture&) = delete;
    SimFixture& operator=(const SimFixture&) = delete;

    // Runs the main thread's queued callbacks (discovery's arrivals and removals) after letting the
    // audio devices' listeners catch up.
    void Pump();
    // Lets virtual time pass, then pumps.
    void Advance(uint64_t us);

    platform::sim::SimUnit& Unit(size_t unit = 0) { return *mWorld.Unit(unit); }
    platform::sim::SimWorld& World() { return mWorld; }
    platform::sim::SimBus& Bus() { return mBus; }
    platform::VirtualClock& Clock() { return mClock; }

    // The coefficient accesses in the unit's trace, in order; the trace is kept.
    std::vector<CoeffAccess> Accesses(size_t unit = 0);
    void ClearTraces();

    // What the debug log received since construction or the last ClearLog.
    std::string Log() const;
    void ClearLog();

private:
    platform::VirtualClock mClock;
    platform::ScopedClock mScopedClock{mClock};
    platform::ManualPoster mMain;
    platform::MainThreadPoster* mPreviousMain = platform::SetMainThread(&mMain);
    platform::sim::SimBus mBus;
    platform::ScopedFireWireAudio mScopedBus{mBus};
    platform::sim::SimWorld mWorld;
    SimServices mServices{mWorld};
    int mPreviousLogMode = 0;
    std::string mPreviousLogPath;
    std::string mLogPath;
};
