// Indices of the parameters the control panel's logic reads and writes (they are part of the mix files).
#pragma once

namespace AppParam {

constexpr int kFirstSolo = 8;
constexpr int kFirstMute = 12;
constexpr int kDimOutputs12 = 16;
constexpr int kIdentifyUnit = 25;
constexpr int kEditUnitName = 26;
constexpr int kSelectUnit = 27;
constexpr int kPhantom1to4 = 28;
constexpr int kPhantom5to8 = 29;
constexpr int kInsertInput1 = 30;
constexpr int kInsertInput2 = 31;
constexpr int kPSUHeadroom = 32;
constexpr int kMIDIThrough = 33;
constexpr int kAC3Passthrough = 34;
constexpr int kLoadSettingsFile = 36;
constexpr int kSaveSettingsFile = 37;
constexpr int kFloatWindowMode = 38;
constexpr int kShrinkMode = 39;
constexpr int kExpandMode = 40;
constexpr int kSampleRate = 41;
constexpr int kSyncSource = 42;
constexpr int kSyncStatus = 43;
constexpr int kInUse = 44;
constexpr int kSyncLocked = 45;
constexpr int kEnableSPDIF = 46;
constexpr int kEnableADAT1 = 47;
constexpr int kEnableADAT2 = 48;
constexpr int kADAT1Available = 49;
constexpr int kADAT2Available = 50;
constexpr int kSoundCardMode = 51;
constexpr int kTrackMode = 52;
constexpr int kFirstInputLevel = 62;
constexpr int kFirstInputPan = 70;
constexpr int kFirstSPDIFSolo = 86;
constexpr int kFirstADAT1Solo = 88;
constexpr int kFirstADAT2Solo = 96;
constexpr int kFirstAnalogueLink = 130;
constexpr int kModelXL = 180;

constexpr int kSPDIFInputs = 2;
constexpr int kADATInputs = 8;
constexpr int kAnaloguePairs = 4;
// Stepped parameter 41 (1..6) keeps its code c as (c - 1) / 8.
constexpr float kSampleRateSteps = 8.0f;

} // namespace AppParam
