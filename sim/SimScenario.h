// Which units and audio devices the simulated world has: the built-in default, or a scenario text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sim {

// A scenario text has one item per line; blank lines and lines starting with '#' are ignored.
//   unit model=XL serial=3107 rate=44100 node=0xFFC2 firmware=0x00010203 name="Studio A"
//   device name="Built-in Output" uid=BuiltInOutput rate=48000 running=1
// Fields are key=value, separated by blanks, in any order; a value with blanks is written in double
// quotes (no escapes). Every unit field is optional but model; a device needs name and uid. No two units
// may end up on one node, whether named or assigned.
struct SimScenario {
    struct Unit {
        bool xl = true;
        uint16_t serial = 0;
        int rate = 44100;             // one of the six table rates
        uint32_t nodeId = 0;          // 0: the world assigns one (SimNodeAssigner)
        uint32_t firmware = 0;        // 0: the unit's default
        std::string name;             // empty: the unit's default; at most 16 bytes, as the unit holds
    };
    struct Device {
        std::string name;
        std::string uid;
        double rate = 44100.0;
        uint32_t running = 0;
    };

    std::vector<Unit> units;
    std::vector<Device> devices;

    // One Deck XL at 44.1 kHz.
    static SimScenario BuiltIn();
    // 0 and the scenario, or -1 with "line N: what is wrong" in `error`; `out` is untouched on failure.
    static int Parse(std::string_view text, SimScenario* out, std::string* error);
    // As Parse, reading the file first; a folder, a FIFO or any other file that is not a regular one is
    // refused without waiting for it.
    static int Load(const std::string& path, SimScenario* out, std::string* error);
    // The scenario in the file at `path`, or the built-in one with the reason in `error` when the file
    // cannot be used.
    static SimScenario LoadOrBuiltIn(const std::string& path, std::string* error);
};

// Hands out the node ids of the units in a scenario's order: a unit's own, else the next automatic one.
// The reader and the world both count with it, so the reader sees the clashes the world would have.
class SimNodeAssigner {
public:
    static constexpr uint32_t kFirstAutomaticNode = 0xFFC1;   // physical id 0 is the host

    uint32_t Assign(uint32_t wanted) { return wanted != 0 ? wanted : mNext++; }

private:
    uint32_t mNext = kFirstAutomaticNode;
};

// Limits on what a scenario may ask for.
constexpr size_t kMaxScenarioUnits = 16;
constexpr size_t kMaxScenarioDevices = 16;
constexpr size_t kMaxScenarioLine = 1024;
constexpr size_t kMaxScenarioBytes = 64 * 1024;

} // namespace platform::sim
