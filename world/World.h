// A program's start-up chooses its world here, the simulated one or Linux's own services, and installs
// every platform service the program uses, all in one place.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace world {

enum class Program {
    ControlPanel,   // discovery, the unit's transport, the audio devices, sleep and wake
    Updater,        // the FireWire devices, the driver hand-over and the restart
};

// The services of one world, installed for as long as it lives; ending it puts back what was installed
// before (on Linux, a PipeWire graph rate still forced goes back too). It must outlive everything that
// uses the services (the unit manager, the downloader).
class InstalledWorld {
public:
    virtual ~InstalledWorld() = default;
    bool Simulated() const { return !mChosenBy.empty(); }
    // What chose the simulated world: "--simulate", "CORVANE_SIM=\"<value>\"" or both; empty for Linux's.
    const std::string& ChosenBy() const { return mChosenBy; }
    // `title` as this world's windows show it: Linux's world keeps it, the simulated one says so, as a
    // user who exported CORVANE_SIM once and forgot would otherwise take a simulated update for a real one.
    std::string WindowTitle(const std::string& title) const;
    // The line `program` writes to standard error at its start: in the simulated world what chose it;
    // empty in Linux's.
    std::string StartLine(const std::string& program) const;

protected:
    explicit InstalledWorld(std::string chosenBy) : mChosenBy(std::move(chosenBy)) {}

private:
    const std::string mChosenBy;
};

// What the simulated world's window titles end with.
constexpr const char* kSimulatedTitleSuffix = " (simulated unit)";

using Log = std::function<void(const std::string&)>;

// The folder of the running program (platform::ExecutableDir()).
std::string ExecutableFolder();

// The simulated world when `simulateSwitch` is given or CORVANE_SIM is set (asked once, here), else Linux's
// services; `log`
// hears why no unit can be found on Linux. The simulated world is the process's (SimWorld::Default), and it
// leaves a service that a test harness installed before the start in place.
// The firmware images come with the world: the simulated world makes its own in memory, and Linux's reads
// only the installed folder, LinuxFirmwareFolder(`programFolder`), never one beside a build tree's program.
std::unique_ptr<InstalledWorld> InstallWorld(Program program, bool simulateSwitch, Log log,
                                             const std::string& programFolder = ExecutableFolder());
// Where a maker's images are installed for the program in `programFolder` (its bin folder):
// "<prefix>/share/corvane-control-deck/firmware"; empty when `programFolder` is.
std::string LinuxFirmwareFolder(const std::string& programFolder);

} // namespace world
