// One update pass of the current unit's mixer against the simulated unit: idle, and with one channel moved.
#include "model/CorvanePlugin.h"
#include "platform/Clock.h"
#include "platform/FireWireAudio.h"
#include "sim/SimBus.h"
#include "unit/AVCIO.h"
#include "unit/DebugLog.h"
#include "unit/MixMatrix.h"
#include "unit/kvAVC.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using platform::sim::SimTransfer;
using platform::sim::SimUnit;
using platform::sim::TransferKind;

constexpr int kChannelLevel = 62;
// The trace is emptied this often so that it does not grow through the run.
constexpr int64_t kTraceBatch = 4096;

class MixerWorld {
public:
    MixerWorld()
    {
        DebugLog::SetMode(DebugLog::kOff);
        SimUnit::Config config;
        config.persistent = false;
        config.trace = true;   // the transfers are counted
        mUnit = mBus.Plug(config);
        AVCIO* device = new AVCIO(mUnit->NodeId(), mUnit->Guid());
        mAVC.Open(device);
        device->Release();
        MixMatrix::SetCurrentMixerHook([this] { return &mMixer; });
        mMixer.Update(&mPlugin);   // the first pass sends everything
        mUnit->ClearTrace();
    }
    ~MixerWorld() { MixMatrix::SetCurrentMixerHook(nullptr); }

    void Pass() { mMixer.Update(&mPlugin); }
    void MoveChannel(float level) { mPlugin.SetParameter(kChannelLevel, level); }
    kvAVC& AVC() { return mAVC; }

    // Adds the transfers the unit saw since the last call to the counts, then forgets them.
    void Collect(int64_t& transfers, int64_t& lists)
    {
        for (const SimTransfer& transfer : mUnit->Trace()) {
            ++transfers;
            if (transfer.kind != TransferKind::QuadletRead)
                ++lists;
        }
        mUnit->ClearTrace();
    }

private:
    platform::VirtualClock mClock;
    platform::ScopedClock mScopedClock{mClock};
    platform::sim::SimBus mBus;
    platform::ScopedFireWireAudio mScopedBus{mBus};
    std::shared_ptr<SimUnit> mUnit;
    kvAVC mAVC;
    CorvanePlugin mPlugin;
    MixMatrix mMixer{&mAVC};
};

void Report(benchmark::State& state, MixerWorld& world, int64_t& transfers, int64_t& lists)
{
    world.Collect(transfers, lists);
    const double passes = static_cast<double>(state.iterations());
    state.counters["transfers/pass"] = static_cast<double>(transfers) / passes;
    state.counters["lists/pass"] = static_cast<double>(lists) / passes;
}

template <typename Body>
void RunPasses(benchmark::State& state, MixerWorld& world, Body body)
{
    int64_t transfers = 0;
    int64_t lists = 0;
    int64_t n = 0;
    for (auto _ : state) {
        body(n);
        if (++n % kTraceBatch == 0) {
            state.PauseTiming();
            world.Collect(transfers, lists);
            state.ResumeTiming();
        }
    }
    Report(state, world, transfers, lists);
}

// Nothing changed: the front panel is read and nothing is sent.
void BM_IdlePass(benchmark::State& state)
{
    MixerWorld world;
    RunPasses(state, world, [&](int64_t) { world.Pass(); });
}
BENCHMARK(BM_IdlePass);

// One channel's level moved before each pass: its two gains go out in one list.
void BM_OneChannelChangedPass(benchmark::State& state)
{
    MixerWorld world;
    RunPasses(state, world, [&](int64_t n) {
        world.MoveChannel(n % 2 ? 0.25f : 0.75f);
        world.Pass();
    });
}
BENCHMARK(BM_OneChannelChangedPass);

// The front-panel read alone: the simulated transport's share of an idle pass.
void BM_FrontPanelReadOnly(benchmark::State& state)
{
    MixerWorld world;
    RunPasses(state, world, [&](int64_t) {
        CoeffValue request[3] = {{86, 0xFFFFFFFF}, {87, 0xFFFFFFFF}, {88, 0xFFFFFFFF}};
        benchmark::DoNotOptimize(world.AVC().GetValues(request, 3));
    });
}
BENCHMARK(BM_FrontPanelReadOnly);

} // namespace
