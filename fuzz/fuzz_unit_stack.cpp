// The whole control panel below its windows, fed arbitrary unit answers: the headless controller over the
// simulated world, where the input rewrites or replaces what the units say, for several heartbeats with
// the user's edits in between. Nothing may crash, hang or trip a sanitizer.
#include "app/AppController.h"
#include "model/CorvanePlugin.h"
#include "model/Parameter.h"
#include "platform/MainThread.h"
#include "sim/SimBus.h"
#include "sim/SimWorld.h"
#include "tests/support/FakeUI.h"
#include "tests/support/FuzzedUnit.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SimFixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kPasses = 24;                 // three reconnection attempts
constexpr uint64_t kPassUs = 100'000;       // a window's timer tick
constexpr int kParameterCount = 181;

// The simulated units behind a layer that lets the input pass an answer, rewrite it or put a fault in
// its place. Once the input is used up the units speak for themselves.
class MeddlingBus final : public platform::FireWireAudio {
public:
    MeddlingBus(platform::sim::SimBus& bus, fuzzing::ByteSource& in) : mBus(bus), mIn(in) {}

    IOReturn Open(uint64_t guid, uint32_t node, platform::FWAConnectionRef* connection) override
    {
        const Choice choice = Choose();
        return choice == Choice::kFault ? Fault() : mBus.Open(guid, node, connection);
    }
    IOReturn Close(platform::FWAConnectionRef connection) override { return mBus.Close(connection); }
    IOReturn ReadQuadlet(platform::FWAConnectionRef connection, const platform::FWAddress& address,
                         uint32_t* value) override
    {
        const Choice choice = Choose();
        IOReturn result = choice == Choice::kFault ? Fault() : mBus.ReadQuadlet(connection, address, value);
        if (result == kIOReturnSuccess && choice != Choice::kPass)
            *value = mIn.Word();
        return result;
    }
    IOReturn WriteQuadlet(platform::FWAConnectionRef connection, const platform::FWAddress& address,
                          uint32_t value) override
    {
        return Choose() == Choice::kFault ? Fault() : mBus.WriteQuadlet(connection, address, value);
    }
    IOReturn WriteBlock(platform::FWAConnectionRef connection, const platform::FWAddress& address, uint32_t length,
                        const uint8_t* data) override
    {
        return Choose() == Choice::kFault ? Fault() : mBus.WriteBlock(connection, address, length, data);
    }
    IOReturn ExecuteAVC(platform::FWAConnectionRef connection, const uint8_t* command, uint32_t commandLength,
                        uint8_t* response, uint32_t* responseLength) override
    {
        const uint32_t capacity = *responseLength;
        const Choice choice = Choose();
        IOReturn result = choice == Choice::kFault
                              ? Fault()
                              : mBus.ExecuteAVC(connection, command, commandLength, response, responseLength);
        if (result == kIOReturnSuccess && choice != Choice::kPass) {
            *responseLength = capacity;
            fuzzing::Answer(mIn, command, commandLength, response, responseLength);
        }
        return result;
    }

private:
    enum class Choice { kPass, kRewrite, kFault };

    Choice Choose()
    {
        if (mIn.Empty())
            return Choice::kPass;
        const uint8_t pick = mIn.Byte();
        return pick < 128 ? Choice::kPass : pick < 192 ? Choice::kRewrite : Choice::kFault;
    }
    // A fault may also be a success that did nothing: the answer then comes from the input alone.
    IOReturn Fault() { return fuzzing::Result(mIn); }

    platform::sim::SimBus& mBus;
    fuzzing::ByteSource& mIn;
};

platform::ManualPoster g_Main;

void SetUp()
{
    static const bool done = [] {
        platform::SetMainThread(&g_Main);
        // A unit switch saves and loads defaults files: keep them out of the user's folders, in a folder
        // of this process's own that goes with it.
        fuzzing::KeepXdgFoldersIn(fuzzing::ScratchFolder("unit-stack"));
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::VirtualClock& clock = fuzzing::UseVirtualTime();
    SetUp();
    fuzzing::ByteSource in(data, size);
    platform::sim::SimScenario scenario;
    const uint8_t units = in.Byte();
    scenario.units.push_back(fuzzing::PickedUnit(units, 42));
    if (units & 0x80)
        scenario.units.push_back(fuzzing::PickedUnit(units >> 4, 43));

    platform::sim::SimBus bus;
    platform::sim::SimWorld world(scenario, bus, false);
    platform::sim::ScopedSimWorld scopedWorld(world);
    MeddlingBus meddling(bus, in);
    platform::ScopedFireWireAudio scopedBus(meddling);
    auto pump = [&world] { PumpWorld(world, g_Main); };
    pump();

    FakeUI ui(false);
    {
        AppController app(ui);
        app.CreateModel();
        app.CreateFacade(nullptr);
        app.ShowFirstState();
        for (int pass = 0; pass < kPasses; ++pass) {
            // Now and then the user edits a parameter, as a control of the layout would.
            if (in.Byte() >= 224) {
                const int index = in.Byte() % kParameterCount;
                const float value = in.Byte() / 255.0f;
                app.GetPlugin()->GetParameterObject(index)->SetNormalized(value);
                app.GetPlugin()->ParameterChanged(index, true);
            }
            app.ProcessIdle();
            clock.Advance(kPassUs);
            pump();
        }
        app.DestroyModel();
    }
    pump();
    return 0;
}
