// The downloader: finds and opens the one unit, handles rights and drivers, and loads an image.
#pragma once
#include "platform/DriverControl.h"
#include "platform/FireWireDevice.h"
#include "protocol/BootLoaderMap.h"
#include "updater/BootLoaderRecords.h"
#include "updater/IDownloader.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The vendor id FireWire devices are matched on.
uint32_t IOServiceMatchingCorvane();
// Whether the device is a unit of the family, from its GUID. A null service is not.
bool is_corvane(const platform::FireWireService* service);

class MacDownloader final : public IDownloader {
public:
    MacDownloader() = default;
    // Closes the unit, which reloads the drivers if they are still unloaded.
    ~MacDownloader() override;
    MacDownloader(const MacDownloader&) = delete;
    MacDownloader& operator=(const MacDownloader&) = delete;

    SWDownloadError OpenAndAuthorize() override;
    SWDownloadError OpenBcdFile(const void* data, long length, unsigned long* version) override;
    int CountCorvanes() override;
    uint32_t GetConnectedModelID() override;
    bool CloseAndDeAuthorize() override;
    SWDownloadError DownloadBCDOver1394() override;
    uint32_t GetDownloadSize() override { return mImageSize.load(); }
    uint32_t GetHardwareModelID() override;
    uint32_t GetDeviceSoftwareVersion() override;

    // Unit access and drivers.
    bool AuthorizeUser();
    bool UnloadFirewireLibrary();
    bool ReloadFirewireLibrary();
    bool Open();
    bool Close();
    bool ConnectToLast1394Device();
    bool IsOpen() const { return mDevice != nullptr; }
    bool DriversLoaded() const { return mDriversLoaded; }
    IOReturn Read(const platform::FireWireAddress& address, void* buffer, uint32_t size, bool failOnReset);
    IOReturn Write(const platform::FireWireAddress& address, const void* buffer, uint32_t size,
                   bool failOnReset);

    // Boot-loader protocol steps.
    IOReturn GetHardwareBCDInfo();
    IOReturn WriteRequest(bootloader::Request& request);
    IOReturn ReadResponse(bootloader::Response& response);
    IOReturn WriteRequestData(const void* data, uint32_t length);
    IOReturn Reset(uint32_t resetType);
    IOReturn BeginUpdate(unsigned int selector);
    IOReturn SendBlock(uint32_t blockNumber, uint32_t offset, const void* data, uint32_t length);
    IOReturn EndUpdate();
    IOReturn RestoreNormalOperation();

    uint16_t Sequence() const { return mSequence; }
    uint32_t MaxBlockSize() const { return mMaxBlockSize; }

private:
    // The GUIDs of the family's units on the bus; nothing is opened.
    std::vector<uint64_t> UnitGuids() const;
    void Report(unsigned long stage, unsigned long value);
    void Sleep(uint64_t ms);
    // Loads again every driver this downloader unloaded; false when a load failed or no rights.
    bool ReloadUnloadedDrivers();

    // The worker closes the unit after posting its finished message, so the process may end and
    // run the destructor's close at the same time; the two closes take turns.
    std::mutex mCloseMutex;
    bool mAuth = false;
    std::unique_ptr<platform::FireWireDevice> mDevice;
    platform::FireWireService mService;
    uint32_t mGeneration = 0;
    bool mDriversLoaded = true;
    // Which drivers this downloader unloaded and must load again.
    std::array<bool, platform::kFireWireAudioDriverCount> mUnloaded{};
    uint32_t mProtocolWord = 0;
    uint16_t mSequence = 0;
    std::vector<uint8_t> mImage;
    std::atomic<uint32_t> mImageSize{0};
    std::array<uint8_t, bootloader::kBootInfoSize> mBootInfo{};
    uint32_t mMaxBlockSize = 0;
};

// The process-wide downloader, built on first use and closed when the process ends.
IDownloader& GetDownloader();
