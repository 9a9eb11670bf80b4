// One idle heartbeat pass of the whole control panel, headless: the controller's pass over the simulated
// unit and the shown layouts' dirty handling, which paints nothing while nothing changes.
#include "tests/support/BenchSupport.h"
#include "tests/support/HeadlessPanel.h"

#include <chrono>

namespace {

constexpr uint64_t kTickUs = 100'000;   // a window's timer keeps the passes coming
constexpr int kWarmUpPasses = 48;        // the start's notices, then three refreshes of lock and source
constexpr int kChannelLevel = 62;

// Passes after the warm-up, each after `before` (n counts from 1); reports the pass against the memcpy
// and the layout paints per pass.
template <class Before>
void RunPasses(benchmark::State& state, Before before)
{
    bench::HeadlessPanel panel(false);
    for (int pass = 0; pass < kWarmUpPasses; ++pass)
        panel.Pass(kTickUs);
    const uint64_t paints = panel.Paints();
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        before(panel, ++n);
        panel.Pass(kTickUs);
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    const double passes = static_cast<double>(state.iterations());
    bench::ReportAgainstMemcpy(state, spent.count() / passes);
    state.counters["paints/pass"] = static_cast<double>(panel.Paints() - paints) / passes;
}

void BM_IdlePass(benchmark::State& state)
{
    RunPasses(state, [](bench::HeadlessPanel&, int64_t) {});
}
BENCHMARK(BM_IdlePass);

// A pass after a channel's level moved: the layout's dirty handling paints the whole tree once.
void BM_PassWithAMovedFader(benchmark::State& state)
{
    RunPasses(state, [](bench::HeadlessPanel& panel, int64_t n) {
        panel.Normal().GetPlugin()->SetParameter(kChannelLevel, n % 2 ? 0.25f : 0.75f);
    });
}
BENCHMARK(BM_PassWithAMovedFader);

} // namespace
