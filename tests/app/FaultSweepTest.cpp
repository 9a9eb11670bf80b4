// A fault at every transfer of the control panel's main unit operations: whatever goes wrong at transfer
// k, the heartbeat keeps going, the unit is opened again and the user's next edit reaches it.
#include "AppFixture.h"

#include "app/AppParameters.h"
#include "app/MixFile.h"
#include "model/CorvanePlugin.h"
#include "model/Parameter.h"
#include "protocol/Identity.h"
#include "protocol/Registers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using platform::FWAConnectionRef;
using platform::FWAddress;

namespace {

enum class Fault { kUnplug, kBusy, kTimeout, kError, kBusGeneration, kDeviceRemoved };

struct FaultRow {
    Fault fault;
    const char* name;
    IOReturn result;   // what the faulty transfer answers
    int calls;         // how many bus calls in a row answer it
};

// Busy and time-out answers last for all of one transfer's attempts, so its retries cannot hide them.
const FaultRow kFaults[] = {
    {Fault::kUnplug, "unplug", kIOReturnDeviceRemoved, 1},
    {Fault::kBusy, "busy", kIOReturnBusy, 3},
    {Fault::kTimeout, "time-out", kIOReturnTimeout, 3},
    {Fault::kError, "general error", kIOReturnError, 1},
    {Fault::kBusGeneration, "bus generation", kIOReturnBusGeneration, 1},
    {Fault::kDeviceRemoved, "device removed", kIOReturnDeviceRemoved, 1},
};

// Passes the simulated world's bus calls through, counting them while armed, and puts a fault in
// place of call k. An unplug takes the addressed unit off the bus first, so the call meets it gone.
class FaultBus final : public platform::FireWireAudio {
public:
    FaultBus(platform::FireWireAudio& inner, platform::sim::SimWorld& world) : mInner(inner), mWorld(world) {}

    void Arm(int faultAt, const FaultRow* fault)
    {
        mArmed = true;
        mCalls = 0;
        mFaultAt = faultAt;
        mFault = fault;
    }
    // The calls counted since Arm.
    int Disarm()
    {
        mArmed = false;
        return mCalls;
    }
    // The units taken off the bus by the fault, by their index in the world.
    std::vector<size_t> unplugged;

    IOReturn Open(uint64_t guid, uint32_t node, FWAConnectionRef* connection) override
    {
        IOReturn result = 0;
        if (Intercept(node, &result))
            return result;
        result = mInner.Open(guid, node, connection);
        if (result == kIOReturnSuccess)
            mNodes[*connection] = node;
        return result;
    }
    IOReturn Close(FWAConnectionRef connection) override { return mInner.Close(connection); }
    IOReturn ReadQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t* value) override
    {
        IOReturn result = 0;
        return Intercept(NodeOf(connection), &result) ? result : mInner.ReadQuadlet(connection, address, value);
    }
    IOReturn WriteQuadlet(FWAConnectionRef connection, const FWAddress& address, uint32_t value) override
    {
        IOReturn result = 0;
        return Intercept(NodeOf(connection), &result) ? result : mInner.WriteQuadlet(connection, address, value);
    }
    IOReturn WriteBlock(FWAConnectionRef connection, const FWAddress& address, uint32_t length,
                        const uint8_t* data) override
    {
        IOReturn result = 0;
        return Intercept(NodeOf(connection), &result) ? result
                                                      : mInner.WriteBlock(connection, address, length, data);
    }
    IOReturn ExecuteAVC(FWAConnectionRef connection, const uint8_t* command, uint32_t length, uint8_t* response,
                        uint32_t* responseLength) override
    {
        IOReturn result = 0;
        return Intercept(NodeOf(connection), &result)
                   ? result
                   : mInner.ExecuteAVC(connection, command, length, response, responseLength);
    }

private:
    uint32_t NodeOf(FWAConnectionRef connection) const
    {
        const auto found = mNodes.find(connection);
        return found == mNodes.end() ? 0 : found->second;
    }
    // True when the call is answered with *result instead of going to the unit.
    bool Intercept(uint32_t node, IOReturn* result)
    {
        if (!mArmed)
            return false;
        const int call = mCalls++;
        if (!mFault || call < mFaultAt || call >= mFaultAt + mFault->calls)
            return false;
        if (mFault->fault != Fault::kUnplug) {
            *result = mFault->result;
            return true;
        }
        for (size_t i = 0; i < mWorld.UnitCount(); ++i) {
            if (mWorld.IsPlugged(i) && mWorld.UnitNodeId(i) == node) {
                mWorld.Unplug(i);
                unplugged.push_back(i);
            }
        }
        return false;
    }

    platform::FireWireAudio& mInner;
    platform::sim::SimWorld& mWorld;
    std::map<FWAConnectionRef, uint32_t> mNodes;
    bool mArmed = false;
    int mCalls = 0;
    int mFaultAt = -1;
    const FaultRow* mFault = nullptr;
};

constexpr uint64_t kPassUs = 100'000;   // a window's timer tick
constexpr int kRecoveryPasses = 40;     // five reconnection attempts

class FaultSweepTest : public AppTest {
protected:
    ~FaultSweepTest() override { End(); }

    // A world of `units`, the fault bus over it and a controller not yet started.
    void Begin(int units)
    {
        End();
        std::vector<platform::sim::SimScenario::Unit> specs;
        for (int i = 0; i < units; ++i)
            specs.push_back(UnitSpec(static_cast<uint16_t>(42 + i)));
        mWorld = std::make_unique<SimFixture>(Scenario(specs));
        mBus = std::make_unique<FaultBus>(platform::GetFireWireAudio(), mWorld->World());
        mScopedBus = std::make_unique<platform::ScopedFireWireAudio>(*mBus);
        mController = std::make_unique<AppController>(mUI);
        mUI.messages.clear();
    }
    void End()
    {
        mController.reset();
        mScopedBus.reset();
        mBus.reset();
        mWorld.reset();
    }
    // The start-up of the application, without windows.
    void StartController()
    {
        mController->CreateModel();
        mController->CreateFacade(nullptr);
        mController->ShowFirstState();
    }
    void Pass()
    {
        mController->ProcessIdle();
        mWorld->Advance(kPassUs);
    }
    void Passes(int count)
    {
        for (int k = 0; k < count; ++k)
            Pass();
    }
    void PassesToTheNextReconnection()
    {
        do
            Pass();
        while (mController->GetIdleCount() % 8 != 0);
    }
    CorvaneHAL& Hal() { return *CorvaneHAL::Instance(); }

    // Runs `operation` with the fault at bus call `faultAt` (none: a clean run); returns the calls it made.
    int RunWithFault(const std::function<void()>& operation, int faultAt, const FaultRow* fault)
    {
        mBus->Arm(faultAt, fault);
        operation();
        const int calls = mBus->Disarm();
        mWorld->Pump();
        for (size_t unit : mBus->unplugged)
            mWorld->World().Replug(unit);
        mBus->unplugged.clear();
        mWorld->Pump();
        return calls;
    }

    // The heartbeat goes on, the current unit opens again and an edit of MIDI through reaches it.
    void ExpectRecovered(const std::string& where)
    {
        const uint32_t before = mController->GetIdleCount();
        int passes = 0;
        while (passes < kRecoveryPasses && !(Hal().IsOpen() && mController->PendingEvents() == 0)) {
            Pass();
            ++passes;
        }
        Pass();   // the mixers' follow-up of the open
        ASSERT_EQ(mController->GetIdleCount(), before + passes + 1) << where;
        ASSERT_TRUE(Hal().IsOpen()) << where;
        EXPECT_EQ(mUI.messages.size(), 0u) << where;   // nothing that needs the user

        size_t current = 0;
        while (current < mWorld->World().UnitCount() && mWorld->World().UnitGUID(current) != Hal().mGUID)
            ++current;
        ASSERT_LT(current, mWorld->World().UnitCount()) << where;
        mWorld->ClearTraces();
        CorvanePlugin& plugin = *mController->GetPlugin();
        const float value = plugin.GetParameterObject(AppParam::kMIDIThrough)->GetNormalized() > 0.5f ? 0.0f : 1.0f;
        plugin.GetParameterObject(AppParam::kMIDIThrough)->SetNormalized(value);
        plugin.ParameterChanged(AppParam::kMIDIThrough, true);
        const CoeffAccess edit = Write(COEFF_MIDI_THRU, value > 0.5f ? 1 : 0);
        const std::vector<CoeffAccess> accesses = mWorld->Accesses(current);
        EXPECT_NE(std::find(accesses.begin(), accesses.end(), edit), accesses.end()) << where;
    }

    // For every fault and every bus call k of the operation: a fresh world, `prepare`, the operation
    // with the fault at k, `after` (what follows the operation before the heartbeat resumes), then recovery.
    void Sweep(int units, const std::function<void()>& prepare, const std::function<void()>& operation,
               const std::function<void()>& after = [] {})
    {
        Begin(units);
        prepare();
        const int calls = RunWithFault(operation, -1, nullptr);
        after();
        ExpectRecovered("without a fault");
        ASSERT_GT(calls, 0);
        for (const FaultRow& fault : kFaults) {
            for (int k = 0; k < calls; ++k) {
                Begin(units);
                prepare();
                RunWithFault(operation, k, &fault);
                after();
                ExpectRecovered(std::string(fault.name) + " at call " + std::to_string(k) + " of " +
                                std::to_string(calls));
                if (HasFatalFailure())
                    return;
            }
        }
    }

    std::unique_ptr<SimFixture> mWorld;
    std::unique_ptr<FaultBus> mBus;
    std::unique_ptr<platform::ScopedFireWireAudio> mScopedBus;
    std::unique_ptr<AppController> mController;
};

TEST_F(FaultSweepTest, OpeningAtStartUp)
{
    Sweep(
        1, [] {},
        [&] {
            StartController();
            Passes(2);   // the open's notifications and the mixers' first sending
        });
}

TEST_F(FaultSweepTest, ReopeningAfterTheUnitWasClosed)
{
    Sweep(
        1,
        [&] {
            StartController();
            Passes(2);
            Hal().Close();
        },
        [&] {
            PassesToTheNextReconnection();
            Passes(2);
        });
}

TEST_F(FaultSweepTest, SwitchingToTheOtherUnit)
{
    Sweep(
        2,
        [&] {
            StartController();
            Passes(2);
        },
        [&] {
            mController->SelectUnit(1);
            Passes(2);
        });
}

TEST_F(FaultSweepTest, LoadingAMixFile)
{
    const std::string path = TempPath("sweep.cvdck");
    std::vector<float> values(181, 0.5f);
    values[AppParam::kMIDIThrough] = 1.0f;
    values[AppParam::kSampleRate] = 0.0f;   // 44.1 kHz, as the unit runs: nothing to ask
    values[AppParam::kSyncSource] = 0.25f;   // another sync source
    WriteBytes(path, MixFile::Build(AppController::kMixFileId, AppController::kMixFileVersion, values));
    Sweep(
        1,
        [&] {
            StartController();
            Passes(2);
        },
        [&] {
            ASSERT_TRUE(mController->LoadMixFile(path, AppController::kMixFileId, true));
            Pass();   // the loaded mix goes to the unit
        });
}

TEST_F(FaultSweepTest, SavingAtQuitThenStartingAgain)
{
    const std::string defaults = AppController::GetDefaultsFileName(UnitIdentity::MakeUnitGuid(42, 3));
    Sweep(
        1,
        [&] {
            std::remove(defaults.c_str());
            StartController();
            Passes(2);
        },
        [&] { ASSERT_TRUE(mController->BeginExit()); },
        [&] {
            // The unit's trouble never costs the defaults file.
            EXPECT_FALSE(FileBytes(defaults).empty());
            // The program ends and is started again on the same world.
            mController->DestroyModel();
            mController = std::make_unique<AppController>(mUI);
            StartController();
        });
}

} // namespace
