// The silk-screen legends of the panel, looked up by what a control is bound to.
#pragma once

#include <string_view>

namespace skin {

// The legend beside a setting button or lamp, by the parameter it toggles; empty when it has none.
std::string_view SettingLegend(int parameter);
// "44.1k" and so on, by sample-rate code 1..6.
std::string_view RateLegend(int code);
// "S/PDIF" and so on, by sync-source code.
std::string_view SyncLegend(int code);
// The tab legends, by input group 0..3.
std::string_view GroupLegend(int group);
// "OUT 1+2" and so on, by output pair 0..3; pair 4 is the S/PDIF output.
std::string_view OutputLegend(int pair);
// The second playback source of a source selector ("3+4" ...), by its parameter.
std::string_view SourceLegend(int parameter);
// The legend on a button cap, by the art that lights it.
std::string_view CapLegend(std::string_view art);

} // namespace skin
