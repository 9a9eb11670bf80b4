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
// quotes (no escapes). Every unit field is optional but model; a device needs name and uid.
struct SimScenario {
    struct Unit {
        bool xl = true;
        uint16_t serial = 0;
        int rate = 44100;             // one of the six table rates
        uint32_t nodeId = 0;          // 0: the world assigns one
        uint32_t firmware = 0;        // 0: the unit's default
        std::string name;             // empty: the unit's default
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
    // As Parse, reading the file first.
    static int Load(const std::string& path, SimScenario* out, std::string* error);
};

// Limits on what a scenario may ask for.
constexpr size_t kMaxScenarioUnits = 16;
constexpr size_t kMaxScenarioDevices = 16;
constexpr size_t kMaxScenarioLine = 1024;
constexpr size_t kMaxScenarioBytes = 64 * 1024;

} // namespace platform::sim
