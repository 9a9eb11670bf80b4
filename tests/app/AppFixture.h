// The control panel's logic over the simulated world: the recording stand-in for the windows, a recording
// parameter observer, and a configuration folder of the test's own.
#pragma once
#include "app/AppController.h"
#include "model/Plugin.h"
#include "tests/support/FakeUI.h"
#include "tests/support/SimFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RecordingObserver : public Plugin::ParameterObserver {
public:
    explicit RecordingObserver(std::vector<std::string>& log) : mLog(log) {}
    void ParameterChanged(int index) override { mLog.push_back("p" + std::to_string(index)); }

private:
    std::vector<std::string>& mLog;
};

platform::sim::SimScenario::Unit UnitSpec(uint16_t serial, bool xl = true, int rate = 44100,
                                           const std::string& name = "Studio");

// Only the writes, as "W<id>=<value>".
std::vector<std::string> Writes(const std::vector<CoeffAccess>& accesses);

class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;

    // The start-up steps of the controller up to the facade; then the defaults file (or command-line
    // file) when `loadStartup`, and the first state. Traces and logs are cleared afterwards.
    void Start(const platform::sim::SimScenario& scenario, bool loadStartup = false);
    void StartOneUnit(bool xl = true, int rate = 44100) { Start(Scenario({UnitSpec(42, xl, rate)})); }
    // Runs passes until every code the start queued is handled, then clears the logs.
    void Settle();
    void Passes(int count);
    // Runs passes until the heartbeat has made `count` in all.
    void PassUntil(uint32_t count);
    void Clear();

    AppController& App() { return *mApp; }
    CorvaneHAL& Hal() { return *CorvaneHAL::Instance(); }
    SimFixture& Sim() { return *mSim; }
    platform::sim::SimUnit& Unit(size_t i = 0) { return mSim->Unit(i); }
    uint64_t Guid(size_t i = 0) { return mSim->World().UnitGUID(i); }
    float Get(int index);
    float GetReal(int index);
    void Set(int index, float normalised);       // observers only, as the application's own sets
    void Edit(int index, float normalised);      // a user's edit: the host first, then the observers
    void SetDriverRate(double hz, size_t unit = 0);
    std::string ConfigDir() const { return mConfigDir; }
    std::string TempPath(const std::string& name) const { return mTempDir + "/" + name; }

    FakeUI mUI;

private:
    std::string mTempDir;
    std::string mConfigDir;
    std::string mPreviousConfigHome;
    bool mHadConfigHome = false;
    std::unique_ptr<SimFixture> mSim;
    std::unique_ptr<AppController> mApp;
    std::unique_ptr<RecordingObserver> mObserver;
};

// Reads a whole file; empty when it cannot be read.
std::vector<uint8_t> FileBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
