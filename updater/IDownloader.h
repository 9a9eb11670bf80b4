// The abstract firmware downloader the updater's window drives, and its result codes.
#pragma once
#include <cstdint>

// Result of a download step. Numbers are fixed: the window shows and the log saves them.
enum SWDownloadError : int {
    kSWDownloadSuccess = 0,
    kSWDownloadStartFailed = 2,     // halting in the boot loader, a start request or restarting failed
    kSWDownloadEndFailed = 3,       // the end request failed
    kSWDownloadNoRights = 4,        // no administrator rights, or unloading the drivers failed
    kSWDownloadOpenFailed = 5,      // opening the unit failed
    kSWDownloadBadImage = 6,        // the image's signature or header version is wrong, or its size
    kSWDownloadNoBootInfo = 7,      // the boot-information block could not be read after opening
    kSWDownloadBlockFailed = 9,     // sending a data block failed
};

class IDownloader {
public:
    // Called on the downloading thread; must hand the report on without waiting.
    using ProgressCallback = void (*)(void* context, unsigned long stage, unsigned long value);

    virtual ~IDownloader() = default;

    virtual SWDownloadError OpenAndAuthorize() = 0;
    // Keeps a copy of the image; `version` receives the image's version word (0 for a file too short
    // to hold a header).
    virtual SWDownloadError OpenBcdFile(const void* data, long length, unsigned long* version) = 0;
    virtual int CountCorvanes() = 0;
    // The model id that the one connected unit's GUID names, found without opening it, so the image
    // can be chosen and checked before rights are asked for; 0 unless exactly one unit is connected.
    // Once the unit is open, GetHardwareModelID has the last word.
    virtual uint32_t GetConnectedModelID() = 0;
    virtual bool CloseAndDeAuthorize() = 0;
    virtual SWDownloadError DownloadBCDOver1394() = 0;
    // Safe to call from another thread while a download runs.
    virtual uint32_t GetDownloadSize() = 0;
    virtual uint32_t GetHardwareModelID() = 0;
    virtual uint32_t GetDeviceSoftwareVersion() = 0;

    // Set by the worker before a download and cleared after it; null means no reports.
    ProgressCallback mProgressCallback = nullptr;
    void* mProgressContext = nullptr;
};
