// PipeWire settings calls over and over with no daemon to answer them, as a panel without PipeWire makes
// them on every rate change: CORVANE_PIPEWIRE_CALLS of them (kDefaultCalls when unset). Every call must
// come back: one that hangs holds the benchmark for ever, so run it under `timeout` (bench/pipewire-stress
// does, in several processes at once). A call that the bounded wait gave up on counts as "stuck"; the
// resident memory shows what the calls leave behind.
#include "platform/linux/PipeWireRate.h"
#include "tests/support/BenchSupport.h"

#include <cstdint>
#include <cstdlib>

namespace lb = platform::linux_backend;

namespace {

constexpr const char* kNoSuchDaemon = "corvane-bench-no-such-daemon";
constexpr int64_t kDefaultCalls = 20'000;

// A fixed count, so that the time limit of a run says nothing but whether a call hung.
int64_t Calls()
{
    const char* text = std::getenv("CORVANE_PIPEWIRE_CALLS");
    const long long calls = text ? std::atoll(text) : 0;
    return calls > 0 ? calls : kDefaultCalls;
}

void BM_SettingsCallsWithoutADaemon(benchmark::State& state)
{
    setenv("PIPEWIRE_REMOTE", kNoSuchDaemon, 1);
    lb::PipeWireSettings settings;
    lb::MetadataValue first;
    settings.ReadForcedRate(&first);   // whatever is made once is made before the count
    const uint64_t before = bench::ResidentBytes();
    int64_t stuck = 0;
    int64_t other = 0;
    for (auto _ : state) {
        lb::MetadataValue value;
        const int result = settings.ReadForcedRate(&value);
        if (result == lb::PipeWireSettings::kNoAnswer)
            ++stuck;
        else if (result != lb::PipeWireSettings::kNoDaemon)
            ++other;
    }
    state.counters["calls"] = static_cast<double>(state.iterations());
    state.counters["stuck"] = static_cast<double>(stuck);
    state.counters["other"] = static_cast<double>(other);
    state.counters["grown KB"] = (static_cast<double>(bench::ResidentBytes()) - static_cast<double>(before)) / 1024.0;
    unsetenv("PIPEWIRE_REMOTE");
}
BENCHMARK(BM_SettingsCallsWithoutADaemon)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(Calls());

// The same against the daemon that PIPEWIRE_RUNTIME_DIR or PIPEWIRE_REMOTE names, when one answers (run a
// private one: its forced rate is read and written back). Each round is a read and a write.
void BM_SettingsCallsToADaemon(benchmark::State& state)
{
    lb::PipeWireSettings settings;
    lb::MetadataValue earlier;
    if (settings.ReadForcedRate(&earlier) != 0) {
        state.SkipWithError("no PipeWire daemon with settings answers");
        return;
    }
    const uint64_t before = bench::ResidentBytes();
    int64_t failed = 0;
    for (auto _ : state) {
        lb::MetadataValue value;
        if (settings.ReadForcedRate(&value) != 0 || settings.WriteForcedRate(value) != 0)
            ++failed;
    }
    state.counters["rounds"] = static_cast<double>(state.iterations());
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["grown KB"] = (static_cast<double>(bench::ResidentBytes()) - static_cast<double>(before)) / 1024.0;
}
BENCHMARK(BM_SettingsCallsToADaemon)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(Calls());

} // namespace
