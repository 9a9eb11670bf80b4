// One view of a compiled-in window layout table.
#pragma once

#include <cstdint>

constexpr int kLayoutLinkPlaces = 256;

struct LayoutRecord {
    int32_t id;
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
    const char* className;
    int32_t parent;
    uint8_t hidden;
    const char* args;
    int32_t links[kLayoutLinkPlaces];
};
