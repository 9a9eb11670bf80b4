// Shared test scaffolding: a clock that records every wait, a scratch folder and a simulated world.
#pragma once
#include "platform/Clock.h"
#include "platform/DriverControl.h"
#include "platform/FirmwareImages.h"
#include "platform/AtomicFile.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/FirmwareImageLayout.h"
#include "protocol/Identity.h"
#include "sim/SimBootLoader.h"
#include "sim/SimDriverControl.h"
#include "tests/support/TestEnvironment.h"
#include "updater/BootLoaderRecords.h"
#include "updater/CLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

// Virtual time that also keeps the length of every sleep, in milliseconds, in order, and can hold a
// chosen sleep on its thread until the test lets it go, to act while a wait runs.
class RecordingClock final : public platform::Clock {
public:
    ~RecordingClock() override { Release(); }

    uint64_t NowUs() const override { return mClock.NowUs(); }
    void SleepUs(uint64_t us) override
    {
        std::unique_lock lock(mMutex);
        mSleepsMs.push_back(us / 1000);
        const bool onCreator = std::this_thread::get_id() == mCreator;
        if (onCreator)
            ++mCreatorSleeps;
        // Holding the test's own thread would hang it; the test sees the sleep counted instead.
        if (!onCreator && mHoldAt && mHoldAt(us / 1000)) {
            mHoldAt = nullptr;
            mHeld = true;
            mChanged.notify_all();
            mChanged.wait(lock, [this] { return !mHeld; });
        }
        lock.unlock();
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

    // Sleeps on the thread that made the clock: the test's, which stands for the main thread.
    size_t CreatorSleeps() const
    {
        std::lock_guard lock(mMutex);
        return mCreatorSleeps;
    }
    // The next sleep on another thread whose length in milliseconds `match` accepts waits until Release.
    void HoldAt(std::function<bool(uint64_t ms)> match)
    {
        std::lock_guard lock(mMutex);
        mHoldAt = std::move(match);
    }
    bool Held() const
    {
        std::lock_guard lock(mMutex);
        return mHeld;
    }
    // Waits, for at most `limit`, until a sleep is held; false if none was.
    bool WaitUntilHeld(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, limit, [this] { return mHeld; });
    }
    void Release()
    {
        std::lock_guard lock(mMutex);
        mHoldAt = nullptr;
        mHeld = false;
        mChanged.notify_all();
    }

private:
    platform::VirtualClock mClock;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<uint64_t> mSleepsMs;
    const std::thread::id mCreator = std::this_thread::get_id();
    size_t mCreatorSleeps = 0;
    std::function<bool(uint64_t)> mHoldAt;
    bool mHeld = false;
};

// An image as a maker's would be, as far as the simulated boot loader and the updater look: valid, without
// the simulator's mark and with a payload of its own. The boot loader takes it, as it checks only its own
// start operands (model, length, checksum of the payload).
inline std::vector<uint8_t> MakerImage(uint32_t modelId, uint32_t version, size_t size)
{
    std::vector<uint8_t> image = platform::sim::MakeSimFirmwareImage(modelId, version, size);
    std::fill_n(image.begin() + firmware::kSimulatorMarkOffset, firmware::kSimulatorMark.size(), uint8_t{0});
    for (size_t i = firmware::kHeaderSize; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    bootloader::WriteLe32(&image[platform::sim::kSimImageChecksumOffset],
                          platform::sim::SimImageChecksum(image.data() + firmware::kHeaderSize,
                                                          image.size() - firmware::kHeaderSize));
    return image;
}

// The simulated unit's image as the build made it before images carried the mark.
inline std::vector<uint8_t> UnmarkedSimulatorImage(uint32_t modelId, uint32_t version, size_t size)
{
    std::vector<uint8_t> image = platform::sim::MakeSimFirmwareImage(modelId, version, size);
    std::fill_n(image.begin() + firmware::kSimulatorMarkOffset, firmware::kSimulatorMark.size(), uint8_t{0});
    return image;
}

// Images a test hands the updater by name, with the world's rule on the simulated unit's images.
class ScriptedImages final : public platform::FirmwareImages {
public:
    explicit ScriptedImages(bool takesSimulatorImages) : mTakesSimulatorImages(takesSimulatorImages) {}

    int Read(const std::string& fileName, size_t maxBytes, std::vector<uint8_t>& image) override
    {
        image.clear();
        const auto found = files.find(fileName);
        if (found == files.end())
            return ENOENT;
        if (found->second.size() > maxBytes)
            return EFBIG;
        image = found->second;
        return 0;
    }
    std::string Where() const override { return "the test's images"; }
    bool TakesSimulatorImages() const override { return mTakesSimulatorImages; }

    std::map<std::string, std::vector<uint8_t>> files;

private:
    const bool mTakesSimulatorImages;
};

inline size_t CountCalls(const std::vector<platform::sim::SimDriverControl::Call>& calls,
                         platform::sim::SimDriverControl::Call::Kind kind)
{
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [kind](const auto& call) {
        return call.kind == kind;
    }));
}

inline bool DriversLoaded(const platform::sim::SimDriverControl& drivers)
{
    return drivers.IsLoaded(platform::FireWireAudioDriver::MLanAudio) &&
           drivers.IsLoaded(platform::FireWireAudioDriver::FireWireAudio);
}

// One Deck XL on a simulated bus, simulated drivers, virtual time and an empty update log.
class SimWorld : public ::testing::Test {
protected:
    SimWorld()
    {
        unit = bus.AddUnit(platform::sim::MakeUnitGuid(UnitIdentity::kModelFieldXL, 0x0042), scratch.Path() + "/unit");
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
    platform::sim::SimDriverControl drivers;
    platform::ScopedDriverControl useDrivers{drivers};
    std::shared_ptr<platform::sim::SimBootLoader> unit;
};
