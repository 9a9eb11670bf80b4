// The full panel: input mixer of the selected group, output strips, playback routing, clock and unit settings.
#include "controls/LayoutTables.h"
#include "model/ParameterIds.h"
#include "controls/LayoutArgumentSets.h"

namespace P = Param;

#define LAYOUT_BG "Background.bmp"
#define LAYOUT_SYNC_LIT "TargetSyncLed.bmp"

// Rows: id, left, right, top, bottom, class, parent, hidden, arguments, links.
constexpr LayoutRecord g_NormalLayoutTable[kNormalLayoutCount] = {
    // Root, background, status and clock selection.
    {  0,   0, 704,   0, 394, "Canvas",               -1, 0, LAYOUT_NONE, Links()}, // root, no bitmap
    {  1,   0, 704,   0, 394, "cvCanvas",             0,  0, LAYOUT_C, Links()}, // background
    {  2, 317, 344, 332, 354, "cvLockDisplay",        1,  0, LAYOUT_V("InUse.bmp"), Links(P::kInUse)}, // unit-in-use display (44)
    {  3, 453, 486, 332, 354, "cvLockDisplay",        1,  0, LAYOUT_V("Lck.bmp"), Links(P::kSyncLocked)}, // "Sync Locked" display (45)
    {  4, 274, 313, 307, 382, "cvTray6",              1,  0, LAYOUT_NONE, Links(P::kSampleRate)}, // sample-rate LED tray (41)
    {  5, 274, 313, 307, 320, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "1"), Links(P::kSampleRate, P::kInUse)}, // rate code 1
    {  6, 274, 313, 319, 333, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "2"), Links(P::kSampleRate, P::kInUse)}, // rate code 2
    {  7, 274, 313, 331, 344, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "3"), Links(P::kSampleRate, P::kInUse)}, // rate code 3
    {  8, 274, 313, 343, 356, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "4"), Links(P::kSampleRate, P::kInUse)}, // rate code 4
    {  9, 274, 313, 355, 368, "cvExtLed",             4,  0, LAYOUT_PLUS(LAYOUT_E, "5"), Links(P::kSampleRate, P::kInUse, P::kModelXL)}, // rate code 5 (XL model)
    { 10, 274, 313, 367, 380, "cvExtLed",             4,  0, LAYOUT_PLUS(LAYOUT_E, "6"), Links(P::kSampleRate, P::kInUse, P::kModelXL)}, // rate code 6 (XL model)
    { 11, 380, 425, 309, 378, "cvTray6",              1,  0, LAYOUT_NONE, Links(P::kSyncSource)}, // sync-source LED tray (42)
    { 12, 380, 425, 309, 322, "cvExtLed2",            11, 0, LAYOUT_G("SPDIFSyncLabelCover.bmp", "2"), Links(P::kSyncSource, P::kSyncLocked, P::kEnableSPDIF, P::kSyncStatus)}, // sync code 2, S/PDIF
    { 13, 380, 425, 323, 337, "cvExtLed2",            11, 0, LAYOUT_G("ADAT1SyncLabelCover.bmp", "3"), Links(P::kSyncSource, P::kSyncLocked, P::kEnableADAT1, P::kSyncStatus)}, // sync code 3, ADAT 1
    { 14, 380, 425, 337, 350, "cvExtLed2",            11, 0, LAYOUT_G("ADAT2SyncLabelCover.bmp", "4"), Links(P::kSyncSource, P::kSyncLocked, P::kEnableADAT2, P::kSyncStatus)}, // sync code 4, ADAT 2
    { 15, 380, 425, 351, 364, "cvExtLed2",            11, 0, LAYOUT_G("WCLKSyncLabelCover.bmp", "5"), Links(P::kSyncSource, P::kSyncLocked, P::kModelXL, P::kSyncStatus)}, // sync code 5, word clock (XL model)
    { 16, 380, 425, 365, 378, "cvExtLed2",            11, 0, LAYOUT_G("WCLKSyncLabelCover.bmp", "0"), Links(P::kSyncSource, P::kSyncLocked, P::kSampleRate, P::kSyncStatus)}, // sync code 0, internal
    // Faders of the first two input channels, balance sliders.
    { 17,  40,  61,  64, 192, "cvVSlider2",           1,  0, LAYOUT_F, Links(P::kInputMixGroup, P::kInput1MixLevel, P::kInput2MixLevel, P::kLinkInputs12, P::kSPDIFInput1MixLevel, P::kSPDIFInput2MixLevel, P::kLinkSPDIFInputs12, P::kADAT1Input1MixLevel, P::kADAT1Input2MixLevel, P::kLinkADAT1Inputs12, P::kADAT2Input1MixLevel, P::kADAT2Input2MixLevel, P::kLinkADAT2Inputs12)}, // fader, channel 1 of the group
    { 18, 100, 121,  64, 192, "cvVSlider2",           1,  0, LAYOUT_F, Links(P::kInputMixGroup, P::kInput2MixLevel, P::kInput1MixLevel, P::kLinkInputs12, P::kSPDIFInput2MixLevel, P::kSPDIFInput1MixLevel, P::kLinkSPDIFInputs12, P::kADAT1Input2MixLevel, P::kADAT1Input1MixLevel, P::kLinkADAT1Inputs12, P::kADAT2Input2MixLevel, P::kADAT2Input1MixLevel, P::kLinkADAT2Inputs12)}, // fader, channel 2 of the group
    { 19, 508, 620,  70,  85, "cvHSlider",            1,  0, LAYOUT_X, Links(P::kBalanceOutputs12)}, // balance to outputs 1+2 (53)
    { 20, 508, 620, 143, 158, "cvHSlider",            1,  0, LAYOUT_X, Links(P::kBalanceOutputs34)}, // balance to outputs 3+4 (54)
    { 21, 508, 620, 216, 231, "cvHSlider",            1,  0, LAYOUT_X, Links(P::kBalanceOutputs56)}, // balance to outputs 5+6 (56)
    { 22, 508, 620, 289, 304, "cvHSlider",            1,  0, LAYOUT_X, Links(P::kBalanceOutputs78)}, // balance to outputs 7+8 (58)
    // Output strips: an alpha canvas with six controls each.
    { 23, 626, 681,  36,  89, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 1+2
    { 24, 646, 661,  74,  89, "cvAlphaButton3",       23, 0, LAYOUT_M, Links(P::kMuteOutputs12, P::kMuteOutputs34, P::kMuteOutputs56, P::kMuteOutputs78, P::kLinkOutputLevels, P::kHardwareControl12)}, // mute 1+2 (12), ganged
    { 25, 666, 681,  60,  75, "cvAlphaButton",        23, 0, LAYOUT_S, Links(P::kSoloOutputs12)}, // solo 1+2 (8)
    { 26, 626, 641,  60,  75, "cvAlphaButton3",       23, 0, LAYOUT_D, Links(P::kDimOutputs12, P::kDimOutputs34, P::kDimOutputs56, P::kDimOutputs78, P::kLinkOutputLevels, P::kHardwareControl12)}, // dim 1+2 (16), ganged
    { 27, 658, 673,  36,  51, "cvAlphaButton",        23, 0, LAYOUT_AC, Links(P::kPadOutputs12)}, // active monitor pad 1+2 (4)
    { 28, 634, 649,  36,  51, "cvAlphaButton3",       23, 0, LAYOUT_H, Links(P::kHardwareControl12, P::kHardwareControl34, P::kHardwareControl56, P::kHardwareControl78, P::kLinkOutputLevels)}, // hardware control 1+2 (0), ganged
    { 29, 640, 667,  47,  72, "cvKnob5",              23, 0, LAYOUT_K5, Links(P::kOutputLevel12, P::kOutputLevel34, P::kOutputLevel56, P::kOutputLevel78, P::kLinkOutputLevels, P::kHardwareControl12)}, // level 1+2 (20), ganged
    { 30, 626, 681, 109, 162, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 3+4
    { 31, 646, 661, 147, 162, "cvAlphaButton3",       30, 0, LAYOUT_M, Links(P::kMuteOutputs34, P::kMuteOutputs12, P::kMuteOutputs56, P::kMuteOutputs78, P::kLinkOutputLevels, P::kHardwareControl34)}, // mute 3+4 (13)
    { 32, 666, 681, 133, 148, "cvAlphaButton",        30, 0, LAYOUT_S, Links(P::kSoloOutputs34)}, // solo 3+4 (9)
    { 33, 626, 641, 133, 148, "cvAlphaButton3",       30, 0, LAYOUT_D, Links(P::kDimOutputs34, P::kDimOutputs12, P::kDimOutputs56, P::kDimOutputs78, P::kLinkOutputLevels, P::kHardwareControl34)}, // dim 3+4 (17)
    { 34, 658, 673, 109, 124, "cvAlphaButton",        30, 0, LAYOUT_AC, Links(P::kPadOutputs34)}, // pad 3+4 (5)
    { 35, 634, 649, 109, 124, "cvAlphaButton3",       30, 0, LAYOUT_H, Links(P::kHardwareControl34, P::kHardwareControl12, P::kHardwareControl56, P::kHardwareControl78, P::kLinkOutputLevels)}, // hardware control 3+4 (1)
    { 36, 640, 667, 120, 145, "cvKnob5",              30, 0, LAYOUT_K5, Links(P::kOutputLevel34, P::kOutputLevel12, P::kOutputLevel56, P::kOutputLevel78, P::kLinkOutputLevels, P::kHardwareControl34)}, // level 3+4 (21)
    { 37, 626, 681, 182, 235, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 5+6
    { 38, 646, 661, 220, 235, "cvAlphaButton3",       37, 0, LAYOUT_M, Links(P::kMuteOutputs56, P::kMuteOutputs34, P::kMuteOutputs12, P::kMuteOutputs78, P::kLinkOutputLevels, P::kHardwareControl56)}, // mute 5+6 (14)
    { 39, 666, 681, 206, 221, "cvAlphaButton",        37, 0, LAYOUT_S, Links(P::kSoloOutputs56)}, // solo 5+6 (10)
    { 40, 626, 641, 206, 221, "cvAlphaButton3",       37, 0, LAYOUT_D, Links(P::kDimOutputs56, P::kDimOutputs78, P::kDimOutputs34, P::kDimOutputs12, P::kLinkOutputLevels, P::kHardwareControl56)}, // dim 5+6 (18)
    { 41, 658, 673, 182, 197, "cvAlphaButton",        37, 0, LAYOUT_AC, Links(P::kPadOutputs56)}, // pad 5+6 (6)
    { 42, 634, 649, 182, 197, "cvAlphaButton3",       37, 0, LAYOUT_H, Links(P::kHardwareControl56, P::kHardwareControl34, P::kHardwareControl12, P::kHardwareControl78, P::kLinkOutputLevels)}, // hardware control 5+6 (2)
    { 43, 640, 667, 193, 218, "cvKnob5",              37, 0, LAYOUT_K5, Links(P::kOutputLevel56, P::kOutputLevel34, P::kOutputLevel12, P::kOutputLevel78, P::kLinkOutputLevels, P::kHardwareControl56)}, // level 5+6 (22)
    { 44, 626, 681, 255, 308, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 7+8
    { 45, 646, 661, 293, 308, "cvAlphaButton3",       44, 0, LAYOUT_M, Links(P::kMuteOutputs78, P::kMuteOutputs56, P::kMuteOutputs34, P::kMuteOutputs12, P::kLinkOutputLevels, P::kHardwareControl78)}, // mute 7+8 (15)
    { 46, 666, 681, 279, 294, "cvAlphaButton",        44, 0, LAYOUT_S, Links(P::kSoloOutputs78)}, // solo 7+8 (11)
    { 47, 626, 641, 279, 294, "cvAlphaButton3",       44, 0, LAYOUT_D, Links(P::kDimOutputs78, P::kDimOutputs56, P::kDimOutputs34, P::kDimOutputs12, P::kLinkOutputLevels, P::kHardwareControl78)}, // dim 7+8 (19)
    { 48, 658, 673, 255, 270, "cvAlphaButton",        44, 0, LAYOUT_AC, Links(P::kPadOutputs78)}, // pad 7+8 (7)
    { 49, 634, 649, 255, 270, "cvAlphaButton3",       44, 0, LAYOUT_H, Links(P::kHardwareControl78, P::kHardwareControl56, P::kHardwareControl34, P::kHardwareControl12, P::kLinkOutputLevels)}, // hardware control 7+8 (3)
    { 50, 640, 667, 266, 291, "cvKnob5",              44, 0, LAYOUT_K5, Links(P::kOutputLevel78, P::kOutputLevel56, P::kOutputLevel34, P::kOutputLevel12, P::kLinkOutputLevels, P::kHardwareControl78)}, // level 7+8 (23)
    // Buttons, pan knobs of the first two channels, settings and unit controls.
    { 51, 148, 200, 366, 381, "cvPushButton",         1,  0, LAYOUT_P1, Links(P::kShrinkMode)}, // "Shrink Mode" (39)
    { 52, 252, 316, 248, 262, "cvButton",             1,  0, LAYOUT_A, Links(P::kAC3Passthrough)}, // "Allow AC3 Passthrough" (34)
    { 53, 252, 314, 262, 277, "cvButton",             1,  0, LAYOUT_A, Links(P::kMIDIThrough)}, // "Enable MIDI Through" (33)
    { 54,  72,  87,  26,  41, "cvLinkButton",         1,  0, LAYOUT_A, Links(P::kInputMixGroup, P::kLinkInputs12, P::kLinkSPDIFInputs12, P::kLinkADAT1Inputs12, P::kLinkADAT2Inputs12)}, // stereo link, channels 1+2 of the group
    { 55, 148, 213, 336, 351, "cvButton",             1,  0, LAYOUT_A, Links(P::kLinkOutputLevels)}, // "Link Output Level controls" (24)
    { 56,  36,  63,  25,  50, "cvKnob4",              1,  0, LAYOUT_PLUS(LAYOUT_K4, "0"), Links(P::kInputMixGroup, P::kInput1MixPan, P::kLinkInputs12, P::kSPDIFInput1MixPan, P::kLinkSPDIFInputs12, P::kADAT1Input1MixPan, P::kLinkADAT1Inputs12, P::kADAT2Input1MixPan, P::kLinkADAT2Inputs12)}, // pan, channel 1 of the group, linked position "0"
    { 57,  96, 123,  25,  50, "cvKnob4",              1,  0, LAYOUT_PLUS(LAYOUT_K4, "1"), Links(P::kInputMixGroup, P::kInput2MixPan, P::kLinkInputs12, P::kSPDIFInput2MixPan, P::kLinkSPDIFInputs12, P::kADAT1Input2MixPan, P::kLinkADAT1Inputs12, P::kADAT2Input2MixPan, P::kLinkADAT2Inputs12)}, // pan, channel 2 of the group, linked position "1"
    { 58, 148, 191, 248, 263, "cvPushButton",         1,  0, LAYOUT_P2, Links(P::kLoadSettingsFile)}, // "Load Settings File" (36)
    { 59, 148, 191, 262, 277, "cvPushButton",         1,  0, LAYOUT_P3, Links(P::kSaveSettingsFile)}, // "Save Settings File" (37)
    { 60, 148, 201, 292, 307, "cvPushButton",         1,  0, LAYOUT_P2, Links(P::kSoundCardMode)}, // "SoundCard Mode" (51)
    { 61, 148, 198, 306, 321, "cvPushButton",         1,  0, LAYOUT_P3, Links(P::kTrackMode)}, // "Track Mode" (52)
    { 62,  42,  91, 366, 381, "cvButton",             1,  0, LAYOUT_P1, Links(P::kFloatWindowMode)}, // "Float Window Mode" (38)
    { 63, 430, 445, 308, 323, "cvSyncButton",         1,  0, LAYOUT_A, Links(P::kEnableSPDIF)}, // lamp "Enable S/PDIF Input" (46)
    { 64, 510, 542,   8,  44, "cvLogoButton",         1,  0, LAYOUT_NONE, Links(P::kLogoHotSpot)}, // logo hot spot (35)
    { 65,  42,  99, 248, 263, "cvIsXLButton",         1,  0, LAYOUT_I("Phantom1Cover.bmp"), Links(P::kPhantom5to8, P::kModelXL)}, // phantom power inputs 5-8 (29)
    { 66,  42,  99, 262, 277, "cvIsXLButton",         1,  0, LAYOUT_I("Phantom2Cover.bmp"), Links(P::kPhantom1to4, P::kModelXL)}, // phantom power inputs 1-4 (28)
    { 67,  42,  99, 292, 307, "cvIsXLButton",         1,  0, LAYOUT_I("Insert1Cover.bmp"), Links(P::kInsertInput1, P::kModelXL)}, // insert on input 1 (30)
    { 68,  42,  99, 306, 321, "cvIsXLButton",         1,  0, LAYOUT_I("Insert2Cover.bmp"), Links(P::kInsertInput2, P::kModelXL)}, // insert on input 2 (31)
    { 69, 430, 445, 322, 337, "cvADATButton",         1,  0, LAYOUT_J("EnableADAT1Cover.bmp", "EnableADAT1Mask.bmp"), Links(P::kEnableADAT1, P::kADAT1Available)}, // ADAT 1 input lamp (47, availability 49)
    { 70, 430, 445, 336, 351, "cvADATButton",         1,  0, LAYOUT_J("EnableADAT2Cover.bmp", "EnableADAT2Mask.bmp"), Links(P::kEnableADAT2, P::kADAT2Available)}, // ADAT 2 input lamp (48, availability 50)
    { 71, 600, 615, 115, 130, "cvPushButton",         1,  0, LAYOUT_P4, Links(P::kPlaybackSourceOutputs34)}, // source selector outputs 3+4 (55)
    { 72, 600, 615, 188, 203, "cvPushButton",         1,  0, LAYOUT_P4, Links(P::kPlaybackSourceOutputs56)}, // source selector outputs 5+6 (57)
    { 73, 600, 615, 261, 276, "cvPushButton",         1,  0, LAYOUT_P4, Links(P::kPlaybackSourceOutputs78)}, // source selector outputs 7+8 (59)
    { 74, 600, 615, 334, 349, "cvPushButton",         1,  0, LAYOUT_P4, Links(P::kPlaybackSourceSPDIF)}, // source selector S/PDIF (61)
    { 75,  42,  96, 336, 351, "cvButton",             1,  0, LAYOUT_A, Links(P::kPSUHeadroom)}, // "Use PSU for greater headroom" (32)
    { 76, 581, 594, 112, 133, "cvFXLed",              1,  0, LAYOUT_L, Links(P::kPlaybackSourceOutputs34)}, // LED of 55
    { 77, 581, 594, 185, 206, "cvFXLed",              1,  0, LAYOUT_L, Links(P::kPlaybackSourceOutputs56)}, // LED of 57
    { 78, 581, 594, 258, 279, "cvFXLed",              1,  0, LAYOUT_L, Links(P::kPlaybackSourceOutputs78)}, // LED of 59
    { 79, 581, 594, 331, 352, "cvFXLed",              1,  0, LAYOUT_L, Links(P::kPlaybackSourceSPDIF)}, // LED of 61
    { 80, 424, 473, 269, 278, "cvPushButton",         1,  0, LAYOUT_U1, Links(P::kSelectUnit)}, // "Select Unit" (27)
    { 81, 374, 423, 269, 278, "cvPushButton",         1,  0, LAYOUT_U2, Links(P::kIdentifyUnit)}, // "Identify Unit" (25)
    { 82, 376, 473, 260, 268, "cvTextButton",         1,  0, LAYOUT_T, Links(P::kEditUnitName)}, // unit name text, "Edit Unit Name" (26)
    // Solo and mute of the first two channels, S/PDIF balance, group tabs, the cover of channels 3 to 8.
    { 83,  31,  46, 199, 214, "cvInputButton",        1,  0, LAYOUT_S, Links(P::kInputMixGroup, P::kInput1Solo, P::kSPDIFInput1Solo, P::kADAT1Input1Solo, P::kADAT2Input1Solo)}, // solo, channel 1 of the group
    { 84,  91, 106, 199, 214, "cvInputButton",        1,  0, LAYOUT_S, Links(P::kInputMixGroup, P::kInput2Solo, P::kSPDIFInput2Solo, P::kADAT1Input2Solo, P::kADAT2Input2Solo)}, // solo, channel 2 of the group
    { 85,  46,  61, 199, 214, "cvInputButton",        1,  0, LAYOUT_M, Links(P::kInputMixGroup, P::kInput1Mute, P::kSPDIFInput1Mute, P::kADAT1Input1Mute, P::kADAT2Input1Mute)}, // mute, channel 1 of the group
    { 86, 106, 121, 199, 214, "cvInputButton",        1,  0, LAYOUT_M, Links(P::kInputMixGroup, P::kInput2Mute, P::kSPDIFInput2Mute, P::kADAT1Input2Mute, P::kADAT2Input2Mute)}, // mute, channel 2 of the group
    { 87, 508, 620, 362, 377, "cvHSlider",            1,  0, LAYOUT_X, Links(P::kBalanceSPDIFOutputs)}, // balance to S/PDIF outputs (60)
    { 88,   4,  17,  14,  66, "cvInputMixTabButton",  1,  0, LAYOUT_W("TabAnalogOn.bmp", LAYOUT_BG, "0"), Links(P::kInputMixGroup)}, // tab group 0, analogue
    { 89,   4,  17,  67, 119, "cvInputMixTabButton",  1,  0, LAYOUT_W("TabSPDIFOn.bmp", "TabSPDIFDisable.bmp", "1"), Links(P::kInputMixGroup, P::kEnableSPDIF)}, // tab group 1, S/PDIF (46)
    { 90,   4,  17, 119, 165, "cvInputMixTabButton",  1,  0, LAYOUT_W("TabADAT1On.bmp", "TabADAT1Disable.bmp", "2"), Links(P::kInputMixGroup, P::kEnableADAT1)}, // tab group 2, ADAT 1 (47)
    { 91,   4,  17, 165, 214, "cvInputMixTabButton",  1,  0, LAYOUT_W("TabADAT2On.bmp", "TabADAT2Disable.bmp", "3"), Links(P::kInputMixGroup, P::kEnableADAT2)}, // tab group 3, ADAT 2 (48)
    { 92, 132, 491,  22, 216, "cvADATTray",           1,  0, LAYOUT_Y, Links(P::kInputMixGroup)}, // cover over channels 3-8 while group 1
    // Channels 3 to 8 of the input mixer, under the cover. The S/PDIF group has two channels, so these
    // controls repeat the analogue parameters at their S/PDIF places.
    { 93, 160, 181,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(P::kInputMixGroup, P::kInput3MixLevel, P::kInput4MixLevel, P::kLinkInputs34, P::kInput3MixLevel, P::kInput4MixLevel, P::kLinkInputs34, P::kADAT1Input3MixLevel, P::kADAT1Input4MixLevel, P::kLinkADAT1Inputs34, P::kADAT2Input3MixLevel, P::kADAT2Input4MixLevel, P::kLinkADAT2Inputs34)}, // fader, channel 3 of the group
    { 94, 220, 241,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(P::kInputMixGroup, P::kInput4MixLevel, P::kInput3MixLevel, P::kLinkInputs34, P::kInput4MixLevel, P::kInput3MixLevel, P::kLinkInputs34, P::kADAT1Input4MixLevel, P::kADAT1Input3MixLevel, P::kLinkADAT1Inputs34, P::kADAT2Input4MixLevel, P::kADAT2Input3MixLevel, P::kLinkADAT2Inputs34)}, // fader, channel 4 of the group
    { 95, 280, 301,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(P::kInputMixGroup, P::kInput5MixLevel, P::kInput6MixLevel, P::kLinkInputs56, P::kInput5MixLevel, P::kInput6MixLevel, P::kLinkInputs56, P::kADAT1Input5MixLevel, P::kADAT1Input6MixLevel, P::kLinkADAT1Inputs56, P::kADAT2Input5MixLevel, P::kADAT2Input6MixLevel, P::kLinkADAT2Inputs56)}, // fader, channel 5 of the group
    { 96, 340, 361,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(P::kInputMixGroup, P::kInput6MixLevel, P::kInput5MixLevel, P::kLinkInputs56, P::kInput6MixLevel, P::kInput5MixLevel, P::kLinkInputs56, P::kADAT1Input6MixLevel, P::kADAT1Input5MixLevel, P::kLinkADAT1Inputs56, P::kADAT2Input6MixLevel, P::kADAT2Input5MixLevel, P::kLinkADAT2Inputs56)}, // fader, channel 6 of the group
    { 97, 400, 421,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(P::kInputMixGroup, P::kInput7MixLevel, P::kInput8MixLevel, P::kLinkInputs78, P::kInput7MixLevel, P::kInput8MixLevel, P::kLinkInputs78, P::kADAT1Input7MixLevel, P::kADAT1Input8MixLevel, P::kLinkADAT1Inputs78, P::kADAT2Input7MixLevel, P::kADAT2Input8MixLevel, P::kLinkADAT2Inputs78)}, // fader, channel 7 of the group
    { 98, 460, 481,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(P::kInputMixGroup, P::kInput8MixLevel, P::kInput7MixLevel, P::kLinkInputs78, P::kInput8MixLevel, P::kInput7MixLevel, P::kLinkInputs78, P::kADAT1Input8MixLevel, P::kADAT1Input7MixLevel, P::kLinkADAT1Inputs78, P::kADAT2Input8MixLevel, P::kADAT2Input7MixLevel, P::kLinkADAT2Inputs78)}, // fader, channel 8 of the group
    { 99, 192, 207,  26,  41, "cvLinkButton",         92, 0, LAYOUT_A, Links(P::kInputMixGroup, P::kLinkInputs34, P::kLinkInputs34, P::kLinkADAT1Inputs34, P::kLinkADAT2Inputs34)}, // stereo link, channels 3+4 of the group
    {100, 312, 327,  26,  41, "cvLinkButton",         92, 0, LAYOUT_A, Links(P::kInputMixGroup, P::kLinkInputs56, P::kLinkInputs56, P::kLinkADAT1Inputs56, P::kLinkADAT2Inputs56)}, // stereo link, channels 5+6 of the group
    {101, 432, 447,  26,  41, "cvLinkButton",         92, 0, LAYOUT_A, Links(P::kInputMixGroup, P::kLinkInputs78, P::kLinkInputs78, P::kLinkADAT1Inputs78, P::kLinkADAT2Inputs78)}, // stereo link, channels 7+8 of the group
    {102, 156, 183,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "0"), Links(P::kInputMixGroup, P::kInput3MixPan, P::kLinkInputs34, P::kInput3MixPan, P::kLinkInputs34, P::kADAT1Input3MixPan, P::kLinkADAT1Inputs34, P::kADAT2Input3MixPan, P::kLinkADAT2Inputs34)}, // pan, channel 3 of the group, linked position "0"
    {103, 216, 243,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "1"), Links(P::kInputMixGroup, P::kInput4MixPan, P::kLinkInputs34, P::kInput4MixPan, P::kLinkInputs34, P::kADAT1Input4MixPan, P::kLinkADAT1Inputs34, P::kADAT2Input4MixPan, P::kLinkADAT2Inputs34)}, // pan, channel 4 of the group, linked position "1"
    {104, 276, 303,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "0"), Links(P::kInputMixGroup, P::kInput5MixPan, P::kLinkInputs56, P::kInput5MixPan, P::kLinkInputs56, P::kADAT1Input5MixPan, P::kLinkADAT1Inputs56, P::kADAT2Input5MixPan, P::kLinkADAT2Inputs56)}, // pan, channel 5 of the group, linked position "0"
    {105, 336, 363,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "1"), Links(P::kInputMixGroup, P::kInput6MixPan, P::kLinkInputs56, P::kInput6MixPan, P::kLinkInputs56, P::kADAT1Input6MixPan, P::kLinkADAT1Inputs56, P::kADAT2Input6MixPan, P::kLinkADAT2Inputs56)}, // pan, channel 6 of the group, linked position "1"
    {106, 396, 423,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "0"), Links(P::kInputMixGroup, P::kInput7MixPan, P::kLinkInputs78, P::kInput7MixPan, P::kLinkInputs78, P::kADAT1Input7MixPan, P::kLinkADAT1Inputs78, P::kADAT2Input7MixPan, P::kLinkADAT2Inputs78)}, // pan, channel 7 of the group, linked position "0"
    {107, 456, 483,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "1"), Links(P::kInputMixGroup, P::kInput8MixPan, P::kLinkInputs78, P::kInput8MixPan, P::kLinkInputs78, P::kADAT1Input8MixPan, P::kLinkADAT1Inputs78, P::kADAT2Input8MixPan, P::kLinkADAT2Inputs78)}, // pan, channel 8 of the group, linked position "1"
    {108, 151, 166, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(P::kInputMixGroup, P::kInput3Solo, P::kInput3Solo, P::kADAT1Input3Solo, P::kADAT2Input3Solo)}, // solo, channel 3 of the group
    {109, 211, 226, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(P::kInputMixGroup, P::kInput4Solo, P::kInput4Solo, P::kADAT1Input4Solo, P::kADAT2Input4Solo)}, // solo, channel 4 of the group
    {110, 271, 286, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(P::kInputMixGroup, P::kInput5Solo, P::kInput5Solo, P::kADAT1Input5Solo, P::kADAT2Input5Solo)}, // solo, channel 5 of the group
    {111, 331, 346, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(P::kInputMixGroup, P::kInput6Solo, P::kInput6Solo, P::kADAT1Input6Solo, P::kADAT2Input6Solo)}, // solo, channel 6 of the group
    {112, 391, 406, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(P::kInputMixGroup, P::kInput7Solo, P::kInput7Solo, P::kADAT1Input7Solo, P::kADAT2Input7Solo)}, // solo, channel 7 of the group
    {113, 451, 466, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(P::kInputMixGroup, P::kInput8Solo, P::kInput8Solo, P::kADAT1Input8Solo, P::kADAT2Input8Solo)}, // solo, channel 8 of the group
    {114, 166, 181, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(P::kInputMixGroup, P::kInput3Mute, P::kInput3Mute, P::kADAT1Input3Mute, P::kADAT2Input3Mute)}, // mute, channel 3 of the group
    {115, 226, 241, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(P::kInputMixGroup, P::kInput4Mute, P::kInput4Mute, P::kADAT1Input4Mute, P::kADAT2Input4Mute)}, // mute, channel 4 of the group
    {116, 286, 301, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(P::kInputMixGroup, P::kInput5Mute, P::kInput5Mute, P::kADAT1Input5Mute, P::kADAT2Input5Mute)}, // mute, channel 5 of the group
    {117, 346, 361, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(P::kInputMixGroup, P::kInput6Mute, P::kInput6Mute, P::kADAT1Input6Mute, P::kADAT2Input6Mute)}, // mute, channel 6 of the group
    {118, 406, 421, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(P::kInputMixGroup, P::kInput7Mute, P::kInput7Mute, P::kADAT1Input7Mute, P::kADAT2Input7Mute)}, // mute, channel 7 of the group
    {119, 466, 481, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(P::kInputMixGroup, P::kInput8Mute, P::kInput8Mute, P::kADAT1Input8Mute, P::kADAT2Input8Mute)}, // mute, channel 8 of the group
};
static_assert(g_NormalLayoutTable[kNormalLayoutCount - 1].className[0] != '\0', "a record is missing");
