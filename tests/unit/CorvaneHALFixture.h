// The unit manager over the simulated world: recording hooks and observer, and a fixture that makes the
// unit manager over a scenario and reaches its units, audio devices and traces.
#pragma once
#include "unit/CorvaneHAL.h"

#include "SimFixture.h"
#include "unit/HALHooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hal_test {

using namespace platform;
using namespace platform::sim;

class RecordingHooks : public HALHooks {
public:
    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    void ShowNotice(const std::string& message, const std::string& caption) override
    {
        notices.push_back(caption + ": " + message);
        if (duringNotice)
            duringNotice();
    }

    std::vector<std::string> statuses;
    std::vector<std::string> notices;
    std::function<void()> duringNotice;   // stands for the heartbeat that a modal loop runs
};

class RecordingObserver : public CorvaneHAL::Observer {
public:
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

inline SimScenario::Unit UnitSpec(uint16_t serial, int rate = 44100, const std::string& name = "",
                                  uint32_t firmware = 0)
{
    SimScenario::Unit unit;
    unit.serial = serial;
    unit.rate = rate;
    unit.firmware = firmware;
    unit.name = name;
    return unit;
}

class CorvaneHALTest : public ::testing::Test {
protected:
    ~CorvaneHALTest() override { CorvaneHAL::Destroy(); }

    void Start(const SimScenario& scenario)
    {
        // One world at a time: a fixture restores the clock and main thread it replaced.
        CorvaneHAL::Destroy();
        mSim.reset();
        mSim = std::make_unique<SimFixture>(scenario);
        CorvaneHAL::Create();
        Hal().SetHooks(&mHooks);
        Hal().AddObserver(&mObserver);
        mSim->ClearTraces();
    }
    void StartOneUnit(int rate = 44100) { Start(Scenario({UnitSpec(42, rate, "Studio")})); }

    CorvaneHAL& Hal() { return *CorvaneHAL::Instance(); }
    SimFixture& Sim() { return *mSim; }
    SimUnit& Unit(size_t i = 0) { return mSim->Unit(i); }
    uint64_t Guid(size_t i = 0) { return mSim->World().UnitGUID(i); }
    AudioDeviceID Device(size_t i = 0) { return mSim->World().AudioDevice(i); }
    // The unit's audio device reports its unit's rate; these make it report another one, and back.
    void SetDriverRate(double hz)
    {
        mSim->World().Audio().SetRateSource(Device(), [hz] { return hz; });
    }
    void DriverFollowsUnit()
    {
        mSim->World().Audio().SetRateSource(Device(), [unit = mSim->World().Unit(0)] {
            return static_cast<double>(unit->RateHz());
        });
    }
    // Every write to the unit answers `error`, whichever transfer carries it.
    void FailWrites(IOReturn error)
    {
        for (TransferKind kind : {TransferKind::BlockWrite, TransferKind::QuadletWrite, TransferKind::AVC})
            Unit().Script(kind, error, SimUnit::kAlways);
    }
    std::vector<double> DriverRateRequests()
    {
        std::vector<double> rates;
        for (const auto& request : mSim->World().Audio().SetRateRequests())
            rates.push_back(request.second);
        return rates;
    }
    void OpenOrFail()
    {
        ASSERT_EQ(Hal().Open(Guid()), 0) << Sim().Log();
        mObserver.codes.clear();
        mHooks.statuses.clear();
        Sim().ClearTraces();
        Sim().ClearLog();
    }

    std::unique_ptr<SimFixture> mSim;
    RecordingHooks mHooks;
    RecordingObserver mObserver;
};

} // namespace hal_test
