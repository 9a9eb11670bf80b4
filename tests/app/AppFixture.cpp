/*
 * Runs an AppController over a simulated world, with XDG_CONFIG_HOME pointing into a temporary
 * folder for the life of the test. Start must come before the helpers that use the controller or
 * the world, since both are created there; it ends by clearing the records, so a test sees only
 * what follows. From then on the test drives the heartbeat by hand through ProcessIdle, and
 * changes values either through the facade or through the plug-in.
 */
#include "AppFixture.h"

#include "ZEL/PPlugIn.h"
#include "model/CorvanePlugin.h"
#include "model/Parameter.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace platform::sim;

namespace {

// With the process id this makes each fixture's folder its own, even when several test programs
// run at once.
int g_TempDirs = 0;

} // namespace

SimScenario::Unit UnitSpec(uint16_t serial, bool xl, int rate, const std::string& name)
{
    SimScenario::Unit unit;
    unit.serial = serial;
    unit.xl = xl;
    unit.rate = rate;
    unit.name = name;
    return unit;
}

std::vector<std::string> Writes(const std::vector<CoeffAccess>& accesses)
{
    std::vector<CoeffAccess> writes;
    for (const CoeffAccess& a : accesses)
        if (a.write)
            writes.push_back(a);
    return Steps(writes);
}

AppTest::AppTest()
{
    mTempDir = ::testing::TempDir() + "corvane-app-" + std::to_string(::getpid()) + "-" + std::to_string(g_TempDirs++);
    std::filesystem::remove_all(mTempDir);
    std::filesystem::create_directories(mTempDir);
    mConfigDir = mTempDir + "/config/corvane-control-deck";
    // The old value is copied into a string because the setenv below may invalidate the pointer
    // getenv returned.
    if (const char* home = std::getenv("XDG_CONFIG_HOME")) {
        mHadConfigHome = true;
        mPreviousConfigHome = home;
    }
    ::setenv("XDG_CONFIG_HOME", (mTempDir + "/config").c_str(), 1);
}

AppTest::~AppTest()
{
    // The controller goes first, while the observer registered with its plug-in and the world it
    // works on still exist. Start keeps the same order when called again.
    mApp.reset();
    mObserver.reset();
    mSim.reset();
    if (mHadConfigHome)
        ::setenv("XDG_CONFIG_HOME", mPreviousConfigHome.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(mTempDir);
}

void AppTest::Start(const SimScenario& scenario, bool loadStartup)
{
    mApp.reset();
    mSim.reset();
    mSim = std::make_unique<SimFixture>(scenario);
    mApp = std::make_unique<AppController>(mUI);
    mApp->CreateModel();
    mApp->CreateFacade(nullptr);
    mObserver = std::make_unique<RecordingObserver>(mUI.log);
    mApp->GetPlugin()->AddObserver(mObserver.get());
    if (loadStartup)
        mApp->LoadStartupFile();
    mApp->ShowFirstState();
    Clear();
}

void AppTest::Settle()
{
    // Ten passes at most, so events that keep coming back cannot hang the test.
    for (int k = 0; k < 10 && mApp->PendingEvents() > 0; ++k)
        mApp->ProcessIdle();
    mApp->ProcessIdle();   // the mixer's follow-up of the first pass
    Clear();
}

void AppTest::Passes(int count)
{
    for (int k = 0; k < count; ++k)
        mApp->ProcessIdle();
}

// The count is a total, not an addition: at 5 passes, PassUntil(8) runs three more, and
// PassUntil(4) runs none.
void AppTest::PassUntil(uint32_t count)
{
    while (mApp->GetIdleCount() < count)
        mApp->ProcessIdle();
}

void AppTest::Clear()
{
    mUI.ClearRecords();
    mSim->ClearTraces();
}

float AppTest::Get(int index)
{
    return mApp->GetFacade()->GetParameter(index);
}

float AppTest::GetReal(int index)
{
    return mApp->GetFacade()->GetParameterReal(index);
}

void AppTest::Set(int index, float normalised)
{
    mApp->GetFacade()->SetParameter(index, normalised);
}

void AppTest::Edit(int index, float normalised)
{
    // The value is stored before the change is announced, so whoever is told reads the new one.
    mApp->GetPlugin()->GetParameterObject(index)->SetNormalized(normalised);
    mApp->GetPlugin()->ParameterChanged(index, true);
}

void AppTest::SetDriverRate(double hz, size_t unit)
{
    mSim->World().Audio().SetRateSource(mSim->World().AudioDevice(unit), [hz] { return hz; });
    mSim->Pump();
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
