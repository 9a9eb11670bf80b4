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

// A window's move to `chosen` of its layouts: nothing when it shows that one already; else `detach` lets
// the old one go first, the window and its partner (`partnerCurrent`, null when it has none) both take the
// chosen one, and `attachChosen` attaches it when `attach`.
template <typename Layout, typename Detach, typename Attach>
void Switch(Layout*& current, Layout** partnerCurrent, Layout* chosen, bool attach, Detach detach,
            Attach attachChosen)
{
    if (chosen == current)
        return;
    detach();
    current = chosen;
    if (partnerCurrent)
        *partnerCurrent = chosen;
    if (attach)
        attachChosen();
}

} // namespace LayoutChoice
