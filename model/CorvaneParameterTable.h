// The control panel's built-in parameter table; indices are part of the mix files and layouts.
#pragma once
#include "model/ParameterDef.h"

constexpr int kCorvaneParameterCount = 181;

extern const ParameterDef kCorvaneParameters[kCorvaneParameterCount];
