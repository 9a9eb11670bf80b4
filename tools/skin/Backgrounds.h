// The window backgrounds, decorated from the layout tables, and the pictures cut from them.
#pragma once

#include "tools/skin/Components.h"
#include "tools/skin/LayoutQuery.h"
#include "tools/skin/SkinImage.h"

namespace skin {

// The whole panel of one mixer layout: finish, sections, legends and every control in its resting state.
SkinImage DrawBackground(Layout layout, uint32_t seed);
// The picture shown while no unit is connected.
SkinImage DrawConnectionLost(int width, int height);

// A tab or a lock display in one of its states, cut from the background it sits on.
SkinImage TabPicture(const SkinImage& background, const LayoutRecord& tab, TabState state);
SkinImage IndicatorPicture(const SkinImage& background, const LayoutRecord& display, bool lit);

} // namespace skin
