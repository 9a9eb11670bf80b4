// One FireWire connection to one unit: four transfers, each made under the connection's mutex with retries.
#pragma once
#include "platform/FireWireAudio.h"
#include "protocol/AvcFrame.h"
#include "unit/RetainedObject.h"

#include <cstdint>
#include <mutex>

// Receives the responses of AV/C commands whose caller does not want them. Discovery allocates it
// when it starts and frees it when it ends; while it is null a transfer uses a buffer of its own.
extern uint8_t* g_AVCResponseBuffer;
constexpr uint32_t kAVCResponseBufferBytes = UnitRegisters::kAVCMaxFrameBytes;
void AllocateAVCResponseBuffer();
void FreeAVCResponseBuffer();

class AVCIO : public RetainedObject {
public:
    static constexpr int kAttempts = 3;
    static constexpr uint64_t kRetryWaitUs = 600'000;   // after a time-out or busy answer
    static constexpr int kNoConnection = -1;

    // Opens the unit with `guid` unless nodeId is 0; a failed open is tried again before each transfer.
    // The connection is to that unit alone: the node id is only where it was found.
    AVCIO(const uint32_t& nodeId, uint64_t guid);
    ~AVCIO() override;

    // Every transfer returns 0, kNoConnection when the unit cannot be opened, or the last attempt's error.

    // A null response means g_AVCResponseBuffer. responseLength: the buffer's size in (null: the
    // command's length, at most kAVCResponseBufferBytes for the shared buffer), the stored length out.
    int ExecuteAVC(const uint8_t* command, uint32_t length, uint8_t* response, uint32_t* responseLength = nullptr);
    // The word has the byte at the lowest bus address in bits 0-7 (the bus quadlet reversed).
    int ReadQuadlet(uint32_t addressLo, uint32_t addressHi, uint32_t* value);
    // `value` in the same form as ReadQuadlet gives it.
    int WriteQuadlet(uint32_t addressLo, uint32_t addressHi, uint32_t value);
    // The bytes go to the unit unchanged.
    int WriteBlock(uint32_t addressLo, uint32_t addressHi, const uint8_t* data, const uint32_t* length);

    uint32_t NodeID() const { return mNodeID; }
    uint64_t GUID() const { return mGUID; }
    bool IsOpen() const { return mRef != platform::kNoFWAConnection; }

private:
    template <typename Attempt>
    int Transfer(const char* what, Attempt attempt);

    uint32_t mNodeID = 0;
    uint64_t mGUID = 0;
    platform::FWAConnectionRef mRef = platform::kNoFWAConnection;
    std::mutex mMutex;
};
