/*
 * Runs a simulated world for tests with logging sent to a private file, and turns each unit's
 * recorded transfers into one flat list of coefficient reads and writes. Construction switches
 * tracing on and redirects the process-wide log; destruction puts the previous log settings back.
 * A test advances the clock or pumps queued work, then compares the accesses, or their short text
 * form, with what it expects.
 */
#include "SimFixture.h"

#include "protocol/AvcFrame.h"
#include "unit/DebugLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

using namespace platform::sim;
using namespace UnitRegisters;

namespace {

std::atomic<int> g_LogFiles{0};

// Each pair is a big-endian id followed by its big-endian value; every pair takes the result of
// the whole transfer.
void AppendPairs(const uint8_t* pairs, size_t count, bool write, IOReturn result, std::vector<CoeffAccess>& out)
{
    for (size_t i = 0; i < count; ++i)
        out.push_back({write, LoadBE32(pairs + kPairBytes * i), LoadBE32(pairs + kPairBytes * i + 4), result});
}

} // namespace

CoeffAccess Read(uint32_t id, uint32_t value)
{
    return {false, id, value, kIOReturnSuccess};
}

CoeffAccess Write(uint32_t id, uint32_t value)
{
    return {true, id, value, kIOReturnSuccess};
}

// Access 5 written with 16 prints as "W 5=0x10"; a failed one adds its result in hex. The stream
// goes back to decimal for whatever is printed next.
void PrintTo(const CoeffAccess& access, std::ostream* os)
{
    *os << (access.write ? "W " : "R ") << access.id << "=0x" << std::hex << access.value;
    if (access.result != kIOReturnSuccess)
        *os << " !0x" << static_cast<uint32_t>(access.result);
    *os << std::dec;
}

SimFixture::SimFixture(const SimScenario& scenario)
    : mWorld(scenario, mBus, false)
{
    for (size_t i = 0; i < mWorld.UnitCount(); ++i)
        Unit(i).SetTracing(true);
    mPreviousLogMode = DebugLog::GetMode();
    mPreviousLogPath = DebugLog::LogFilePath();
    // Process id plus counter keeps parallel test processes, and several fixtures within one
    // process, on separate files.
    mLogPath = ::testing::TempDir() + "corvane-sim-log-" + std::to_string(::getpid()) + "-" +
               std::to_string(g_LogFiles++) + ".txt";
    std::remove(mLogPath.c_str());
    DebugLog::SetLogFilePath(mLogPath);
    DebugLog::SetMode(DebugLog::kFile);
}

SimFixture::~SimFixture()
{
    // Logging leaves the private file before that file is deleted. The work still queued is then
    // run while the members it may use exist.
    DebugLog::SetMode(mPreviousLogMode);
    DebugLog::SetLogFilePath(mPreviousLogPath);
    std::remove(mLogPath.c_str());
    mWorld.Audio().Flush();
    mMain.Pump();
    platform::SetMainThread(mPreviousMain);
}

// The second flush picks up audio work queued by the main-thread callbacks; main-thread work
// queued during that flush waits for the next call.
void PumpWorld(SimWorld& world, platform::ManualPoster& main)
{
    world.Audio().Flush();
    main.Pump();
    world.Audio().Flush();
}

void SimFixture::Pump()
{
    PumpWorld(mWorld, mMain);
}

void SimFixture::Advance(uint64_t us)
{
    mClock.Advance(us);
    Pump();
}

std::vector<CoeffAccess> SimFixture::Accesses(size_t unit)
{
    std::vector<CoeffAccess> out;
    for (const SimTransfer& t : Unit(unit).Trace()) {
        const bool ok = t.result == kIOReturnSuccess;
        switch (t.kind) {
        case TransferKind::QuadletRead:
        case TransferKind::QuadletWrite:
            // Quadlet addresses are in bytes, so 0x10 is id 4. A failed read is listed with value
            // 0, a failed write with the value it tried.
            if (t.addressHi == kCoeffAddressHi)
                out.push_back({t.kind == TransferKind::QuadletWrite, t.addressLo / 4,
                               ok || t.kind == TransferKind::QuadletWrite ? t.value : 0, t.result});
            break;
        case TransferKind::BlockWrite:
            if (t.addressHi == kBlockListAddressHi && t.addressLo == kBlockListAddressLo)
                AppendPairs(t.data.data(), t.data.size() / kPairBytes, true, t.result, out);
            break;
        case TransferKind::AVC:
            if (t.data.size() >= kAVCHeaderBytes) {
                const bool write = t.data[0] == kAVCControl;
                // Only a successful read takes its pairs from the response; writes and failed
                // reads use the command's own bytes.
                const std::vector<uint8_t>& pairs = write || !ok ? t.data : t.response;
                // Without this check, a response shorter than the header would make the unsigned
                // subtraction wrap.
                if (pairs.size() >= kAVCHeaderBytes)
                    AppendPairs(pairs.data() + kAVCHeaderBytes, (pairs.size() - kAVCHeaderBytes) / kPairBytes,
                                write, t.result, out);
            }
            break;
        default:
            break;
        }
    }
    return out;
}

void SimFixture::ClearTraces()
{
    for (size_t i = 0; i < mWorld.UnitCount(); ++i)
        Unit(i).ClearTrace();
}

// Gives an empty string when the file does not exist, as after ClearLog.
std::string SimFixture::Log() const
{
    std::ifstream file(mLogPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void SimFixture::ClearLog()
{
    std::remove(mLogPath.c_str());
}

// Values are decimal and reads omit theirs: "W5=16", "R5". Results are left out, so a failed
// access looks like a successful one.
std::vector<std::string> Steps(const std::vector<CoeffAccess>& accesses)
{
    std::vector<std::string> steps;
    for (const CoeffAccess& a : accesses)
        steps.push_back(a.write ? "W" + std::to_string(a.id) + "=" + std::to_string(a.value)
                                : "R" + std::to_string(a.id));
    return steps;
}

platform::sim::SimScenario Scenario(std::vector<platform::sim::SimScenario::Unit> units)
{
    platform::sim::SimScenario scenario;
    scenario.units = std::move(units);
    return scenario;
}
