/*
 * Turns scenario text into lists of units and devices. Load reads a file and passes its bytes to
 * Parse, which takes one line at a time: Split cuts it into a keyword and fields, ParseUnit or
 * ParseDevice checks the fields, and Parse itself checks what spans several lines, such as
 * duplicates, node ids and counts. The first error ends the parse with a message, and the caller's
 * scenario is written only when the whole text is good. LoadOrBuiltIn falls back to the built-in
 * scenario on failure.
 */
#include "sim/SimScenario.h"

#include "platform/RegularFile.h"
#include "protocol/Registers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace platform::sim {

namespace {

constexpr uint16_t kBuiltInSerial = 3107;
constexpr int kUnitRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
constexpr uint32_t kFirstNodeId = 0xFFC0;   // local bus, physical id 0
constexpr uint32_t kLastNodeId = 0xFFFE;    // physical id 62
constexpr size_t kMaxUnitName = UnitRegisters::kNameChars;
constexpr size_t kMaxDeviceText = 255;
constexpr double kMaxDeviceRate = 1'000'000.0;

using Fields = std::vector<std::pair<std::string_view, std::string_view>>;

// What of a word from the file may be echoed in an error: a short, printable part.
std::string Printable(std::string_view word)
{
    std::string shown;
    for (char c : word.substr(0, 32))
        shown += static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E ? c : '?';
    return shown;
}

std::string HexNode(uint32_t node)
{
    char text[16] = {};
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(node));
    return text;
}

// Checks the parts of a line and words the errors. It keeps no state between lines except where
// the message goes, which may be null; a failing check then still returns false.
class Parser {
public:
    explicit Parser(std::string* error) : mError(error) {}

    bool Fail(size_t line, const std::string& what)
    {
        if (mError)
            *mError = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    // The same as Fail for callers that return an int status.
    int Error(size_t line, const std::string& what)
    {
        Fail(line, what);
        return -1;
    }

    // Splits "key=value key2="quoted value"" into pairs; the keyword is the first word.
    bool Split(size_t line, std::string_view text, std::string_view* keyword, Fields* fields)
    {
        // The position is shared by both lambdas, which move it along the line. For example, unit
        // model=XL name="Studio A" gives the keyword unit and the fields model, XL and name,
        // Studio A. The views point into the text, so they are good only as long as it is.
        size_t at = 0;
        auto skipBlanks = [&] {
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
                ++at;
        };
        auto word = [&] {
            const size_t start = at;
            // Stopping at '=' as well as at blanks is what separates a key from its value.
            while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '=')
                ++at;
            return text.substr(start, at - start);
        };
        skipBlanks();
        *keyword = word();
        if (at < text.size() && text[at] == '=')
            return Fail(line, "a line starts with a keyword, not a field");
        for (;;) {
            skipBlanks();
            if (at == text.size())
                return true;
            const std::string_view key = word();
            // Refuses a missing key (=5), a key at the end of the line (serial) and a blank before
            // the sign (serial =5).
            if (key.empty() || at == text.size() || text[at] != '=')
                return Fail(line, "expected key=value");
            ++at;
            std::string_view value;
            if (at < text.size() && text[at] == '"') {
                // There is no escape character: the value ends at the next quote. Blanks and '='
                // may stand inside the quotes.
                const size_t close = text.find('"', at + 1);
                if (close == std::string_view::npos)
                    return Fail(line, "unterminated quoted value of " + Printable(key));
                value = text.substr(at + 1, close - at - 1);
                at = close + 1;
                // Without this, name="A"rate=48000 would pass as two fields.
                if (at < text.size() && text[at] != ' ' && text[at] != '\t')
                    return Fail(line, "a blank must follow the quoted value of " + Printable(key));
            } else {
                // This may be empty, as in serial=, which is left to the check of that field to
                // refuse.
                value = word();
                if (at < text.size() && text[at] == '=')
                    return Fail(line, "a value of " + Printable(key) + " holds '='");
            }
            // With repeats refused here, the unit and device parsers need no rule for which value
            // wins.
            for (const auto& [seen, ignored] : *fields) {
                if (seen == key)
                    return Fail(line, "field " + Printable(key) + " given twice");
            }
            fields->emplace_back(key, value);
        }
    }

    bool Number(size_t line, std::string_view key, std::string_view text, uint64_t max, uint64_t* value)
    {
        int base = 10;
        // from_chars does not take a 0x prefix, so it is cut off here: 0xFFC0 is parsed as FFC0 in
        // base 16. A bare 0x stays decimal and fails below, because parsing stops at the x.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            text.remove_prefix(2);
            base = 16;
        }
        uint64_t parsed = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
        // The end must be reached, or 48k would pass as 48. A value too large for 64 bits fails
        // through ec, and signs and leading blanks are not accepted.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || parsed > max)
            return Fail(line, Printable(key) + " wants a number up to " + std::to_string(max));
        *value = parsed;
        return true;
    }

    bool Text(size_t line, std::string_view key, std::string_view text, size_t max, std::string* value)
    {
        if (text.size() > max)
            return Fail(line, Printable(key) + " is longer than " + std::to_string(max) + " characters");
        for (char c : text) {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                return Fail(line, Printable(key) + " holds a character that is not printable ASCII");
        }
        value->assign(text);
        return true;
    }

    bool ParseUnit(size_t line, const Fields& fields, SimScenario::Unit* unit)
    {
        // The model is the one field a unit must have; the others keep their defaults when left
        // out.
        bool hasModel = false;
        for (const auto& [key, value] : fields) {
            uint64_t number = 0;
            if (key == "model") {
                if (value != "XL" && value != "SL")
                    return Fail(line, "model is XL or SL");
                unit->xl = value == "XL";
                hasModel = true;
            } else if (key == "serial") {
                if (!Number(line, key, value, 0xFFFF, &number))
                    return false;
                unit->serial = static_cast<uint16_t>(number);
            } else if (key == "rate") {
                // Number comes first, so the cast to int sees at most 192000. Its own message is
                // replaced by the list of rates.
                if (!Number(line, key, value, 192000, &number) ||
                    std::find(std::begin(kUnitRates), std::end(kUnitRates), static_cast<int>(number)) ==
                        std::end(kUnitRates))
                    return Fail(line, "rate is one of 44100, 48000, 88200, 96000, 176400, 192000");
                unit->rate = static_cast<int>(number);
            } else if (key == "node") {
                // Number checks only the upper end, so the lower one is checked here; either
                // failure ends with the same message.
                if (!Number(line, key, value, kLastNodeId, &number) || number < kFirstNodeId)
                    return Fail(line, "node is from 0xFFC0 to 0xFFFE");
                unit->nodeId = static_cast<uint32_t>(number);
            } else if (key == "firmware") {
                if (!Number(line, key, value, 0xFFFFFFFF, &number))
                    return false;
                unit->firmware = static_cast<uint32_t>(number);
            } else if (key == "name") {
                if (!Text(line, key, value, kMaxUnitName, &unit->name))
                    return false;
            } else {
                return Fail(line, "unknown unit field " + Printable(key));
            }
        }
        return hasModel || Fail(line, "a unit needs model=XL or model=SL");
    }

    bool ParseDevice(size_t line, const Fields& fields, SimScenario::Device* device)
    {
        for (const auto& [key, value] : fields) {
            if (key == "name") {
                if (!Text(line, key, value, kMaxDeviceText, &device->name))
                    return false;
            } else if (key == "uid") {
                if (!Text(line, key, value, kMaxDeviceText, &device->uid))
                    return false;
            } else if (key == "rate") {
                double hz = 0.0;
                const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), hz);
                // from_chars also reads inf, nan and negative numbers. The finite check is needed
                // for nan, which would slip through both comparisons.
                if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !std::isfinite(hz) ||
                    hz <= 0.0 || hz > kMaxDeviceRate)
                    return Fail(line, "rate wants a number of Hz above 0 and up to 1000000");
                device->rate = hz;
            } else if (key == "running") {
                uint64_t number = 0;
                if (!Number(line, key, value, 1, &number))
                    return false;
                device->running = static_cast<uint32_t>(number);
            } else {
                return Fail(line, "unknown device field " + Printable(key));
            }
        }
        // An empty quoted value, as in name="", counts as missing.
        if (device->name.empty() || device->uid.empty())
            return Fail(line, "a device needs a name and a uid");
        return true;
    }

private:
    std::string* mError;
};

} // namespace

SimScenario SimScenario::BuiltIn()
{
    SimScenario scenario;
    Unit unit;
    unit.xl = true;
    unit.serial = kBuiltInSerial;
    unit.rate = 44100;
    scenario.units.push_back(unit);
    return scenario;
}

int SimScenario::Parse(std::string_view text, SimScenario* out, std::string* error)
{
    Parser parser(error);
    // This concerns the whole text, so the message carries no line number.
    if (text.size() > kMaxScenarioBytes) {
        if (error)
            *error = "the scenario is longer than " + std::to_string(kMaxScenarioBytes) + " bytes";
        return -1;
    }
    // Filled aside, so an error on a later line leaves *out as it was.
    SimScenario scenario;
    // Model and serial together identify a unit: an XL and an SL may both have serial 3107, but
    // two XLs may not.
    std::set<std::pair<bool, uint16_t>> units;
    // Maps each node to the line that took it, for the message about a clash.
    std::map<uint32_t, size_t> nodeLines;
    SimNodeAssigner nodes;
    size_t line = 0;
    while (!text.empty()) {
        ++line;
        const size_t end = text.find('\n');
        std::string_view current = text.substr(0, end);
        // Without a final newline the rest of the text is the last line; with one, no extra empty
        // line follows.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Accepts files with CRLF line ends; the carriage return does not count towards the line
        // length.
        if (!current.empty() && current.back() == '\r')
            current.remove_suffix(1);
        if (current.size() > kMaxScenarioLine)
            return parser.Error(line, "line longer than " + std::to_string(kMaxScenarioLine) + " characters");
        // Only a '#' that is the first nonblank character makes a comment. After fields it is read
        // as a key and refused. Comments are still counted as lines and held to the length limit.
        const size_t first = current.find_first_not_of(" \t");
        if (first == std::string_view::npos || current[first] == '#')
            continue;
        std::string_view keyword;
        Fields fields;
        if (!parser.Split(line, current, &keyword, &fields))
            return -1;
        if (keyword == "unit") {
            if (scenario.units.size() == kMaxScenarioUnits)
                return parser.Error(line, "more than " + std::to_string(kMaxScenarioUnits) + " units");
            Unit unit;
            if (!parser.ParseUnit(line, fields, &unit))
                return -1;
            if (!units.emplace(unit.xl, unit.serial).second)
                return parser.Error(line, "a unit of that model and serial is already on the bus");
            const uint32_t node = nodes.Assign(unit.nodeId);
            // emplace leaves an existing entry alone, so taken then points to the earlier unit's
            // line. The check covers chosen and automatic nodes alike, as either may meet a node
            // already in use.
            if (const auto [taken, added] = nodeLines.emplace(node, line); !added) {
                const char* which = unit.nodeId ? "node " : "the automatic node ";
                return parser.Error(line, which + HexNode(node) + " is already taken by the unit on line " +
                                              std::to_string(taken->second));
            }
            scenario.units.push_back(unit);
        } else if (keyword == "device") {
            if (scenario.devices.size() == kMaxScenarioDevices)
                return parser.Error(line, "more than " + std::to_string(kMaxScenarioDevices) + " devices");
            Device device;
            if (!parser.ParseDevice(line, fields, &device))
                return -1;
            scenario.devices.push_back(device);
        } else {
            return parser.Error(line, "unknown item '" + Printable(keyword) + "'");
        }
    }
    *out = std::move(scenario);
    return 0;
}

int SimScenario::Load(const std::string& path, SimScenario* out, std::string* error)
{
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    const int read = ReadRegularFile(path, kMaxScenarioBytes, &bytes, &size);
    std::string problem;
    if (read == EISDIR)
        problem = path + " is a folder, not a scenario file";
    else if (read == EINVAL)
        problem = path + " is not a regular file";
    else if (read != 0)
        problem = "cannot open " + path;
    else if (size > kMaxScenarioBytes)
        problem = path + " is longer than " + std::to_string(kMaxScenarioBytes) + " bytes";
    if (!problem.empty()) {
        if (error)
            *error = problem;
        return -1;
    }
    // A view without a copy; Parse copies the names and uids it keeps, so bytes may go when this
    // returns.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const int result = Parse(text, out, error);
    if (result != 0 && error)
        *error = path + ": " + *error;
    return result;
}

SimScenario SimScenario::LoadOrBuiltIn(const std::string& path, std::string* error)
{
    SimScenario scenario;
    // The error is written only on failure, so a caller that passes an empty string can tell from
    // it that the built-in scenario was used.
    if (Load(path, &scenario, error) != 0)
        return BuiltIn();
    return scenario;
}

} // namespace platform::sim
