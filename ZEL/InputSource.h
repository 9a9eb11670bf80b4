// The pointer, button and modifier state that a drawing port polls from its window.
#pragma once

#include <cstdint>

class InputSource {
public:
    virtual ~InputSource() = default;
    virtual bool IsOptionDown() = 0;
    virtual bool IsShiftDown() = 0;
    virtual bool IsCommandDown() = 0;
    // Any button.
    virtual bool IsMouseButtonDown() = 0;
    // Window coordinates.
    virtual void GetMousePos(int32_t* x, int32_t* y) = 0;
};
