// A layout composed the way its controls compose it, with the controls in assorted states, for review.
#pragma once

#include "tools/skin/LayoutQuery.h"
#include "tools/skin/SkinBook.h"

// The layout's background with every control's art laid over it; `variant` picks another set of states.
SkinImage ComposePanel(skin::Layout layout, const std::vector<SkinEntry>& book, int variant);
