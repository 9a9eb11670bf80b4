// The names of the images that the skin archive must provide for the four layouts.
#pragma once

inline constexpr int kSkinImageNameCount = 72;

// Archive entry names, compared case-sensitively.
extern const char* const g_SkinImageNames[kSkinImageNameCount];
