// Wall time of a whole update through the simulated unit, in virtual time, by image size.
#include "platform/Clock.h"
#include "platform/DriverControl.h"
#include "protocol/Identity.h"
#include "sim/SimBootLoader.h"
#include "sim/SimDriverControl.h"
#include "updater/CLog.h"
#include "updater/MacDownloader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

void BM_UpdateThroughSimulatedUnit(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::vector<uint8_t> image =
        platform::sim::MakeSimFirmwareImage(UnitIdentity::kModelIdXL, 0x01050000, size);
    std::string pattern = std::filesystem::temp_directory_path().string() + "/corvane-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern.data()) ? pattern : std::string("/tmp");

    double virtualSeconds = 0;
    double transfers = 0;
    for (auto _ : state) {
        // Each scoped override is declared after the object it installs, so it is destroyed first
        // and never outlives it. This setup falls inside the timed loop and counts in the
        // benchmark's own time, but not in virtual_s.
        platform::VirtualClock clock;
        platform::ScopedClock useClock(clock);
        platform::sim::SimFireWireDevices bus;
        auto unit = bus.AddUnit(platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 1), dir);
        platform::ScopedFireWireDevices useBus(bus);
        platform::sim::SimDriverControl drivers;
        platform::ScopedDriverControl useDrivers(drivers);
        CLog::log.Clear();

        MacDownloader downloader;
        // The image is opened only once authorization has succeeded, since || stops at the first
        // failure.
        if (downloader.OpenAndAuthorize() != kSWDownloadSuccess ||
            downloader.OpenBcdFile(image.data(), static_cast<long>(image.size()), nullptr) != kSWDownloadSuccess) {
            state.SkipWithError("could not open the simulated unit");
            break;
        }
        // Dropping the transfers made while opening leaves only those of the update in the count
        // below.
        unit->ClearTrace();
        const uint64_t start = clock.NowUs();
        if (downloader.DownloadBCDOver1394() != kSWDownloadSuccess) {
            state.SkipWithError("update failed");
            break;
        }
        // Microseconds become seconds, so 2,500,000 gives 2.5. Each iteration overwrites both
        // figures, so the counters report the last update, not an average.
        virtualSeconds = static_cast<double>(clock.NowUs() - start) / 1e6;
        transfers = static_cast<double>(unit->Trace().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
    state.counters["virtual_s"] = virtualSeconds;
    state.counters["transfers"] = transfers;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace

// The sizes are in bytes: 256 << 10 is 262,144 and 4 << 20 is 4,194,304.
BENCHMARK(BM_UpdateThroughSimulatedUnit)->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
