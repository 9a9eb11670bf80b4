// The simulated unit's persistence: the settings it keeps in flash and the firmware version it boots,
// in its state folder, and the boot information built from them.
#include "sim/SimUnit.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "protocol/BootLoaderMap.h"
#include "protocol/Identity.h"
#include "protocol/Registers.h"
#include "sim/SimBootLoader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

namespace platform::sim {

using namespace UnitRegisters;

namespace {

// A settings line is a register number in decimal (ten digits at most), a space, eight hex digits and a
// newline; there is one line for each register at most. A longer file is none the unit wrote.
constexpr size_t kMaxSettingsLine = 10 + 1 + 8 + 1;
constexpr size_t kMaxSettingsBytes = kCoeffCount * kMaxSettingsLine;

// Registers the unit keeps in flash when asked to save; the rest is live state or write-only.
bool IsSavedSetting(uint32_t id)
{
    switch (id) {
    case COEFF_VOLUME_KNOB:
    case COEFF_TEST:
    case COEFF_SAVE:
    case COEFF_DIGIPS:
    case COEFF_STANDALONE:
    case COEFF_OPENED:
        return false;
    default:
        return id < kCoeffCount;
    }
}

std::string HexWord(uint32_t value)
{
    char text[9] = {};
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

bool ParseHex(std::string_view text, uint32_t* value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, 16);
    return ec == std::errc() && end != text.data();
}

bool WriteStateFile(const std::filesystem::path& path, const std::string& content)
{
    return platform::MakeDirs(path.parent_path().string()) &&
           platform::WriteFileAtomically(path.string(), content) == 0;
}

// Whole, and only a regular file of at most `maxBytes`: a FIFO or a device in its place is never waited
// on or read without end.
bool ReadStateFile(const std::filesystem::path& path, size_t maxBytes, std::string* content)
{
    std::vector<uint8_t> bytes;
    if (ReadWholeRegularFile(path.string(), maxBytes, &bytes) != 0)
        return false;
    content->assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

void SimUnit::LoadState()
{
    if (!mConfig.persistent)
        return;
    const std::filesystem::path dir(mConfig.stateDir);
    std::string text;
    if (ReadStateFile(dir / kSettingsFile, kMaxSettingsBytes, &text)) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t blank = line.find(' ');
            if (blank == std::string::npos)
                continue;
            uint32_t id = 0;
            uint32_t value = 0;
            auto [end, ec] = std::from_chars(line.data(), line.data() + blank, id);
            if (ec != std::errc() || end != line.data() + blank
                || !ParseHex(std::string_view(line).substr(blank + 1), &value) || !IsSavedSetting(id))
                continue;
            mCoefficients[id] = value;
        }
    }
    ReadFirmwareVersionFile();
}

void SimUnit::ReadFirmwareVersionFile()
{
    if (mConfig.persistent)
        mConfig.firmwareVersion = platform::sim::ReadFirmwareVersionFile(mConfig.stateDir, mConfig.firmwareVersion);
}

void SimUnit::SaveSettings()
{
    if (!mConfig.persistent)
        return;
    std::string text;
    for (uint32_t id = 0; id < kCoeffCount; ++id)
        if (IsSavedSetting(id))
            text += std::to_string(id) + " " + HexWord(mCoefficients[id]) + "\n";
    WriteStateFile(std::filesystem::path(mConfig.stateDir) / kSettingsFile, text);
}

void SimUnit::SaveFirmwareVersion()
{
    if (mConfig.persistent)
        WriteFirmwareVersionFile(mConfig.stateDir, mConfig.firmwareVersion);
}

void SimUnit::BuildBootInfo()
{
    std::fill(std::begin(mBootInfo), std::end(mBootInfo), 0u);
    const auto* signature = reinterpret_cast<const uint8_t*>(bootloader::kBootInfoSignature.data());
    mBootInfo[0] = LoadLE32(signature);
    mBootInfo[1] = LoadLE32(signature + 4);
    mBootInfo[bootloader::kBootInfoProtocolWord] = kSimProtocolWord;
    mBootInfo[bootloader::kBootInfoBootLoaderWord] = 0;
    mBootInfo[bootloader::kBootInfoModelIdWord] = mConfig.xl ? UnitIdentity::kModelIdXL : UnitIdentity::kModelIdSL;
    mBootInfo[bootloader::kBootInfoVersionWord] = mConfig.firmwareVersion;
}

} // namespace platform::sim
