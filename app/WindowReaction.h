// What a control window does when a parameter it watches changes, without the toolkit, so every window
// (and the test rig's) reacts alike.
#pragma once
#include "ZEL/PPlugIn.h"
#include "app/AppParameters.h"

enum class WindowReaction { kNone, kHandOver, kSelectLayout, kUnitMenu };

// "Shrink Mode" and "Expand Mode" exclude each other: the one turned on turns the other off through
// `facade` before the layout is chosen again. Without a facade both read 0.0.
inline WindowReaction ReactToParameter(int index, PPlugIn* facade)
{
    const auto turnedOn = [facade](int mode) { return facade && facade->GetParameter(mode) != 0.0f; };
    switch (index) {
    case AppParam::kFloatWindowMode:
        return WindowReaction::kHandOver;
    case AppParam::kShrinkMode:
    case AppParam::kExpandMode:
        if (!turnedOn(index))
            return WindowReaction::kNone;
        facade->SetParameter(index == AppParam::kShrinkMode ? AppParam::kExpandMode : AppParam::kShrinkMode, 0.0f);
        return WindowReaction::kSelectLayout;
    case AppParam::kAC3Passthrough:
    case AppParam::kSampleRate:
        return WindowReaction::kSelectLayout;
    case AppParam::kSelectUnit:
        return WindowReaction::kUnitMenu;
    default:
        return WindowReaction::kNone;
    }
}
