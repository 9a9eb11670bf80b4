// One simulated unit for the mixer engine's tests: the unit on a bus of its own, its command layer,
// its mixer, and what the unit saw.
#pragma once
#include "platform/Clock.h"
#include "platform/FireWireAudio.h"
#include "protocol/Registers.h"
#include "sim/SimBus.h"
#include "unit/AVCIO.h"
#include "unit/MixMatrix.h"
#include "unit/kvAVC.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// (register, value) in the order sent.
using CoeffList = std::vector<std::pair<uint32_t, uint32_t>>;

class MixTestUnit {
public:
    // Every unit sits on the same bus, at a node id of its own.
    explicit MixTestUnit(platform::sim::SimBus& bus, uint32_t nodeId = platform::sim::SimUnit::kDefaultNodeId)
    {
        platform::sim::SimUnit::Config config;
        config.persistent = false;
        config.nodeId = nodeId;
        config.serial = static_cast<uint16_t>(nodeId);
        config.trace = true;
        mUnit = bus.Plug(config);
        AVCIO* device = new AVCIO(nodeId, mUnit->Guid());
        mAVC.Open(device);
        device->Release();
        mUnit->ClearTrace();
    }

    MixMatrix& Mixer() { return mMixer; }
    platform::sim::SimUnit& Unit() { return *mUnit; }

    // Raw register contents of the front panel.
    void SetFrontPanel(uint32_t knob, uint32_t dim, uint32_t mute)
    {
        mUnit->SetCoefficient(COEFF_VOLUME_KNOB, knob);
        mUnit->SetCoefficient(COEFF_DIM, dim);
        mUnit->SetCoefficient(COEFF_MUTE, mute);
    }
    void FailFrontPanelReads(bool fail)
    {
        if (fail)
            mUnit->Script(platform::sim::TransferKind::QuadletRead, kIOReturnError, platform::sim::SimUnit::kAlways);
        else
            mUnit->ClearScripts();
    }
    // The next `count` lists written fail.
    void FailNextLists(int count) { mUnit->Script(platform::sim::TransferKind::BlockWrite, kIOReturnError, count); }

    // The lists the unit was sent since the last call, failed ones included, in order.
    std::vector<CoeffList> TakeWrites()
    {
        Collect();
        return std::exchange(mWrites, {});
    }
    // How many front-panel reads the unit saw since the last call. Anything else read counts 1000.
    int TakeFrontPanelReads()
    {
        Collect();
        return std::exchange(mReads, 0);
    }
    uint32_t Register(uint32_t id) const { return mUnit->Coefficient(id); }

private:
    static uint32_t BigEndian(const std::vector<uint8_t>& data, size_t at)
    {
        return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
    }

    void Collect()
    {
        using platform::sim::TransferKind;
        const uint32_t frontPanel[3] = {COEFF_VOLUME_KNOB, COEFF_DIM, COEFF_MUTE};
        size_t nextOfRead = 0;
        for (const platform::sim::SimTransfer& transfer : mUnit->Trace()) {
            if (transfer.kind == TransferKind::QuadletRead) {
                const bool expected = transfer.addressHi == UnitRegisters::kCoeffAddressHi
                                      && transfer.addressLo == UnitRegisters::CoeffAddressLo(frontPanel[nextOfRead]);
                if (!expected) {
                    mReads += 1000;
                    continue;
                }
                // A failed read ends the request early.
                if (transfer.result != kIOReturnSuccess || ++nextOfRead == 3) {
                    ++mReads;
                    nextOfRead = 0;
                }
            } else if (transfer.kind == TransferKind::BlockWrite
                       && transfer.addressHi == UnitRegisters::kBlockListAddressHi
                       && transfer.addressLo == UnitRegisters::kBlockListAddressLo) {
                CoeffList list;
                for (size_t at = 0; at + 8 <= transfer.data.size(); at += 8)
                    list.emplace_back(BigEndian(transfer.data, at), BigEndian(transfer.data, at + 4));
                mWrites.push_back(list);
            } else {
                mWrites.push_back({{0xDEAD, static_cast<uint32_t>(transfer.kind)}});
            }
        }
        mUnit->ClearTrace();
    }

    std::shared_ptr<platform::sim::SimUnit> mUnit;
    kvAVC mAVC;
    MixMatrix mMixer{&mAVC};
    std::vector<CoeffList> mWrites;
    int mReads = 0;
};
