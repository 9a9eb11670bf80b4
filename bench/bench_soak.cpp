// The resident memory of a panel left idle for a virtual hour, driven headless and fast: one heartbeat
// pass per timer tick of 100 ms, the layouts' idle painting included. With the unit's trace kept, as
// every run kept it before, the figure shows what that cost.
#include "tests/support/BenchSupport.h"
#include "tests/support/HeadlessPanel.h"

namespace {

constexpr uint64_t kTickUs = 100'000;
constexpr int64_t kPassesPerHour = 36'000;
constexpr int kWarmUpPasses = 200;
constexpr double kMegabyte = 1024.0 * 1024.0;

void BM_IdleHour(benchmark::State& state)
{
    const bool tracing = state.range(0) != 0;
    for (auto _ : state) {
        bench::HeadlessPanel panel(tracing);
        for (int pass = 0; pass < kWarmUpPasses; ++pass)
            panel.Pass(kTickUs);
        const uint64_t before = bench::ResidentBytes();
        for (int64_t pass = 0; pass < kPassesPerHour; ++pass)
            panel.Pass(kTickUs);
        const uint64_t after = bench::ResidentBytes();
        const double grown = static_cast<double>(after) - static_cast<double>(before);
        state.counters["RSS MB"] = static_cast<double>(after) / kMegabyte;
        state.counters["grown MB"] = grown / kMegabyte;
        state.counters["bytes/pass"] = grown / static_cast<double>(kPassesPerHour);
    }
}
BENCHMARK(BM_IdleHour)->ArgName("trace")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
