// The pictures of a control an availability link can cover, and how such a control follows that link.
#pragma once

#include <memory>

class Bitmap;
class View;
class iGUI;

// The pictures of a control that an availability link can cover, built from the arguments art, mask,
// background, cover art, cover mask: off is the background piece, on the piece with the art and covered
// the piece with the cover, both blended through their masks.
struct CoverImages {
    static constexpr int kArt = 0;
    static constexpr int kMask = 1;
    static constexpr int kBackground = 2;
    static constexpr int kCover = 3;
    static constexpr int kCoverMask = 4;

    // Missing arguments count as missing images.
    void Build(const View& view, const char* const* argv, int argc);
    // Covered while not enabled, else on or off as the value is.
    void Draw(const View& view, iGUI* port, bool enabled, float value) const;
    // Follows a report of link 0 or of the availability link: link 0 reads the value; every report of an
    // availability of 0 writes 0 to link 0 and disables the control, any other enables it and, when
    // `writeOn`, writes 1. Always repaints.
    static void Follow(View& view, int link, int availabilityLink, bool writeOn, float* value, bool* enabled);

    std::unique_ptr<Bitmap> on;
    std::unique_ptr<Bitmap> off;
    std::unique_ptr<Bitmap> disabled;
};
