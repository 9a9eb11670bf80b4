// Every image of the skin archive, drawn in memory and listed in archive order.
#pragma once

#include "tools/skin/SkinImage.h"

#include <string>
#include <vector>

struct SkinEntry
{
    std::string name;
    SkinImage image;
};

// Draws the images every layout names, in the order of the archive's name list. Returns 0, or an error
// number when the fonts cannot be loaded or an image has no drawing.
int BuildSkinBook(std::vector<SkinEntry>& out);
