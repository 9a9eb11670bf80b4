// Where a control window goes when it takes the mixer over from the other one.
#pragma once

struct FrameRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const FrameRect&) const = default;
};

// The source's left edge, width and height; the top placed so that the bottom edges line up as long as
// the target's outer height (before the move) stays what it was.
constexpr FrameRect HandOverPlacement(const FrameRect& source, int targetHeight)
{
    return {source.x, source.y + source.height - targetHeight, source.width, source.height};
}
