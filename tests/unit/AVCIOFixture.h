// A virtual clock and a simulated bus with one unit, installed as the FireWire backend for a test.
#pragma once
#include "platform/Clock.h"
#include "sim/SimBus.h"

#include <gtest/gtest.h>

#include <memory>

class AVCIOFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kNode = 0xFFC1;

    AVCIOFixture()
    {
        platform::sim::SimUnit::Config config;
        config.nodeId = kNode;
        config.persistent = false;
        config.firmwareVersion = 0x01020304;
        config.trace = true;
        mUnit = mBus.Plug(config);
    }

    platform::VirtualClock mClock;
    platform::ScopedClock mScopedClock{mClock};
    platform::sim::SimBus mBus;
    platform::ScopedFireWireAudio mScopedBus{mBus};
    std::shared_ptr<platform::sim::SimUnit> mUnit;
};
