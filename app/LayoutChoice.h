// Which of the three mixer layouts the control windows show, by sample rate and "Shrink Mode".
#pragma once

namespace LayoutChoice {

enum Kind : int { kNormal = 0, kShrink = 1, kAC3 = 2 };

// The high-rate layout above this rate, in Hz.
constexpr int kHighRateLimit = 96000;

// The high-rate layout above 96 kHz whatever "Shrink Mode" says; else compact while it is not 0.0.
constexpr Kind For(int rateHz, float shrinkMode)
{
    if (rateHz > kHighRateLimit)
        return kAC3;
    return shrinkMode != 0.0f ? kShrink : kNormal;
}

} // namespace LayoutChoice
