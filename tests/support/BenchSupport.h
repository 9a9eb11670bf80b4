// What the panel benchmarks share: the memcpy every figure is held against, measured in the same process,
// and the resident memory of the process.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bench {

// The full panel's surface: 704 x 394 pixels of four bytes.
constexpr size_t kSurfaceBytes = size_t(704) * 394 * 4;

// Nanoseconds for one memcpy of the full panel's surface into a buffer already in use: the fastest of
// several rounds, so that the ratios are held against the copy at its best.
inline double MemcpyNanoseconds()
{
    static const double nanoseconds = [] {
        std::vector<uint8_t> from(kSurfaceBytes, 0x5A);
        std::vector<uint8_t> to(kSurfaceBytes, 0);
        constexpr int kRounds = 9;
        constexpr int kCopies = 200;
        double best = 1e300;
        for (int round = 0; round < kRounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (int copy = 0; copy < kCopies; ++copy) {
                from[static_cast<size_t>(copy)] ^= 1;
                std::memcpy(to.data(), from.data(), kSurfaceBytes);
                benchmark::DoNotOptimize(to.data());
                benchmark::ClobberMemory();
            }
            const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
            best = std::min(best, spent.count() / kCopies);
        }
        return best;
    }();
    return nanoseconds;
}

// Sets "x memcpy": `nanoseconds` per iteration against one memcpy of the surface.
inline void ReportAgainstMemcpy(benchmark::State& state, double nanoseconds, const char* name = "x memcpy")
{
    state.counters[name] = nanoseconds / MemcpyNanoseconds();
}

// The process's resident memory in bytes; 0 when it cannot be read.
inline uint64_t ResidentBytes()
{
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    unsigned long long size = 0;
    unsigned long long resident = 0;
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace bench
