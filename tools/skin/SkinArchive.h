// Packs the skin's images as BMP files into the resource archive, with the view library's own writers.
#pragma once

#include "tools/skin/SkinBook.h"

#include <cstdint>
#include <vector>

// The archive image: colour images as 24-bit BMPs, masks as 8-bit grey ones.
std::vector<uint8_t> SkinArchiveBytes(const std::vector<SkinEntry>& entries);
// Writes the archive through a temporary file renamed over `path`. Returns 0 or an errno value.
int WriteSkinArchive(const std::vector<SkinEntry>& entries, const char* path);
