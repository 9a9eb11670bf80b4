// A rectangle in window pixels, in the library's edge order; right and bottom lie outside when drawn.
#pragma once

#include <cstdint>

struct Rect {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};
