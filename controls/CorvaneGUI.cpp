/*
 * Ties each window layout to its compiled-in table and puts the unit's name on the panels. A
 * panel's SetUnitName passes the record of its own name view to ShowUnitName, which converts the
 * text and hands it to that view.
 */
#include "controls/CorvaneGUI.h"

#include "ZEL/Static.h"
#include "controls/LayoutTables.h"

namespace {

constexpr unsigned char kSmallA = 'a';
constexpr unsigned char kSmallZ = 'z';
constexpr unsigned char kFirstAccented = 0xE0;
// The range stops before 0xFF, whose capital is not in Latin-1: taking off 0x20 would give 0xDF,
// the sharp s.
constexpr unsigned char kLastAccented = 0xFE;
// Lies among the letters but has no case; less 0x20 it would become 0xD7, the multiplication sign.
constexpr unsigned char kDivisionSign = 0xF7;
constexpr unsigned char kCaseBit = 0x20;

} // namespace

CorvaneGUI::CorvaneGUI(Plugin* plugin, const LayoutRecord* table, int count) : PluginGUI(plugin, table, count)
{
}

CorvaneGUI::~CorvaneGUI() = default;

void CorvaneGUI::SetUnitName(const std::string& /*name*/)
{
}

std::string CorvaneGUI::UpperLatin1(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper) {
        // Where char is signed, 0xE9 would be negative and miss the accented range; as unsigned it
        // becomes 0xC9.
        const auto byte = static_cast<unsigned char>(c);
        const bool small = (byte >= kSmallA && byte <= kSmallZ) ||
                           (byte >= kFirstAccented && byte <= kLastAccented && byte != kDivisionSign);
        if (small)
            c = static_cast<char>(byte - kCaseBit);
    }
    return upper;
}

void CorvaneGUI::ShowUnitName(int record, const std::string& name)
{
    // The cast gives null for a view of another class, and the name is then dropped.
    if (auto* text = dynamic_cast<Static*>(GetView(record)))
        text->SetText(UpperLatin1(name).c_str());
}

CorvaneNormalGUI::CorvaneNormalGUI(Plugin* plugin) : CorvaneGUI(plugin, g_NormalLayoutTable, kNormalLayoutCount)
{
}

void CorvaneNormalGUI::SetUnitName(const std::string& name)
{
    ShowUnitName(kNormalUnitNameRecord, name);
}

CorvaneShrinkGUI::CorvaneShrinkGUI(Plugin* plugin) : CorvaneGUI(plugin, g_ShrinkLayoutTable, kShrinkLayoutCount)
{
}

void CorvaneShrinkGUI::SetUnitName(const std::string& name)
{
    ShowUnitName(kShrinkUnitNameRecord, name);
}

CorvaneAC3GUI::CorvaneAC3GUI(Plugin* plugin) : CorvaneGUI(plugin, g_AC3LayoutTable, kAC3LayoutCount)
{
}

void CorvaneAC3GUI::SetUnitName(const std::string& name)
{
    ShowUnitName(kAC3UnitNameRecord, name);
}

ConnectionLostGUI::ConnectionLostGUI(Plugin* plugin)
    : PluginGUI(plugin, g_ConnectionLostLayoutTable, kConnectionLostLayoutCount)
{
}

ConnectionLostGUI::~ConnectionLostGUI() = default;
