// Small helpers shared by the model tests.
#pragma once
#include "model/ParameterDef.h"

#include <cstdio>
#include <cstring>
#include <string>

// Builds a record for the tests, with fields not set here left zero; snprintf cuts a name too long
// for its field and still ends it with a NUL.
inline ParameterDef MakeDef(float min, float max, float defaultValue, uint32_t unit, uint32_t taper,
                            const char* name = "", uint32_t id = 0)
{
    ParameterDef def{};
    def.id = id;
    std::snprintf(def.name, sizeof def.name, "%s", name);
    def.min = min;
    def.max = max;
    def.defaultValue = defaultValue;
    def.unit = unit;
    def.taper = taper;
    return def;
}
