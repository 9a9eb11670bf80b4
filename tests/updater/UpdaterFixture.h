// Shared test scaffolding: a clock that records every wait, a scratch folder and a simulated world.
#pragma once
#include "platform/Clock.h"
#include "platform/DriverControl.h"
#include "platform/sim/SimBootLoader.h"
#include "updater/BootLoaderRecords.h"
#include "updater/CLog.h"
#include "tests/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// Virtual time that also keeps the length of every sleep, in milliseconds, in order.
class RecordingClock final : public platform::Clock {
public:
    uint64_t NowUs() const override { return mClock.NowUs(); }
    void SleepUs(uint64_t us) override
    {
        std::lock_guard lock(mMutex);
        mSleepsMs.push_back(us / 1000);
        mClock.SleepUs(us);
    }
    std::vector<uint64_t> SleepsMs() const
    {
        std::lock_guard lock(mMutex);
        return mSleepsMs;
    }
    uint64_t SleptMs() const { return mClock.SleptUs() / 1000; }
    void Advance(uint64_t us) { mClock.Advance(us); }
    void Forget()
    {
        std::lock_guard lock(mMutex);
        mSleepsMs.clear();
    }

private:
    platform::VirtualClock mClock;
    mutable std::mutex mMutex;
    std::vector<uint64_t> mSleepsMs;
};

// One Deck XL on a simulated bus, simulated drivers, virtual time and an empty update log.
class SimWorld : public ::testing::Test {
protected:
    SimWorld()
    {
        unit = bus.AddUnit(platform::sim::MakeUnitGuid(platform::sim::kGuidModelXL, 0x0042), scratch.Path() + "/unit");
        CLog::log.Clear();
    }
    ~SimWorld() override { CLog::log.Clear(); }

    // Requests the unit received, decoded, in order (busy or failed writes included).
    struct SeenRequest {
        uint16_t sequence;
        uint8_t command;
        uint8_t operandCount;
        std::vector<uint32_t> operands;
        IOReturn result;
    };
    std::vector<SeenRequest> Requests() const
    {
        std::vector<SeenRequest> seen;
        for (const platform::sim::SimBootTransfer& t : unit->Trace()) {
            if (t.kind != platform::sim::SimBootTransfer::Write || t.addressLo != bootloader::kRequestAddress)
                continue;
            SeenRequest r{static_cast<uint16_t>(t.bytes[4] | t.bytes[5] << 8), t.bytes[6], t.bytes[7], {}, t.result};
            for (size_t i = 0; i < r.operandCount; ++i)
                r.operands.push_back(bootloader::ReadLe32(&t.bytes[8 + 4 * i]));
            seen.push_back(r);
        }
        return seen;
    }
    std::vector<uint8_t> Commands() const
    {
        std::vector<uint8_t> commands;
        for (const SeenRequest& r : Requests())
            commands.push_back(r.command);
        return commands;
    }

    ScratchDir scratch;
    RecordingClock clock;
    platform::ScopedClock useClock{clock};
    platform::sim::SimFireWireDevices bus;
    platform::ScopedFireWireDevices useBus{bus};
    platform::SimDriverControl drivers;
    platform::ScopedDriverControl useDrivers{drivers};
    std::shared_ptr<platform::sim::SimBootLoader> unit;
};
