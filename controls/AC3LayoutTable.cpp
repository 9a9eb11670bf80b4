// The high-rate panel: the compact panel without the playback routing; "normal N" names the full panel's counterpart.
#include "controls/LayoutTables.h"
#include "model/ParameterIds.h"
#include "controls/LayoutArgumentSets.h"

namespace P = Param;

#define LAYOUT_BG "BackgroundAC3.bmp"
#define LAYOUT_SYNC_LIT "SampleRateLed.bmp"

// Rows: id, left, right, top, bottom, class, parent, hidden, arguments, links.
constexpr LayoutRecord g_AC3LayoutTable[kAC3LayoutCount] = {
    {  0,   0, 405,   0, 344, "Canvas",               -1, 0, LAYOUT_NONE, Links()}, // root, no bitmap; normal 0
    {  1,   0, 405,   0, 344, "cvCanvas",             0,  0, LAYOUT_C, Links()}, // background; normal 1
    {  2,  70,  97, 285, 307, "cvLockDisplay",        1,  0, LAYOUT_V("InUse.bmp"), Links(P::kInUse)}, // unit-in-use display (44); normal 2
    {  3, 204, 237, 285, 307, "cvLockDisplay",        1,  0, LAYOUT_V("Lck.bmp"), Links(P::kSyncLocked)}, // "Sync Locked" display (45); normal 3
    {  4,  26,  65, 260, 338, "cvTray6",              1,  0, LAYOUT_NONE, Links(P::kSampleRate)}, // sample-rate LED tray (41); normal 4
    {  5,  26,  65, 260, 273, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "1"), Links(P::kSampleRate, P::kInUse)}, // rate code 1; normal 5
    {  6,  26,  65, 272, 286, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "2"), Links(P::kSampleRate, P::kInUse)}, // rate code 2; normal 6
    {  7,  26,  65, 284, 297, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "3"), Links(P::kSampleRate, P::kInUse)}, // rate code 3; normal 7
    {  8,  26,  65, 296, 309, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "4"), Links(P::kSampleRate, P::kInUse)}, // rate code 4; normal 8
    {  9,  26,  65, 308, 321, "cvExtLed",             4,  0, LAYOUT_PLUS(LAYOUT_E, "5"), Links(P::kSampleRate, P::kInUse, P::kModelXL)}, // rate code 5 (XL model); normal 9
    { 10,  26,  65, 320, 333, "cvExtLed",             4,  0, LAYOUT_PLUS(LAYOUT_E, "6"), Links(P::kSampleRate, P::kInUse, P::kModelXL)}, // rate code 6 (XL model); normal 10
    { 11, 132, 177, 261, 336, "cvTray6",              1,  0, LAYOUT_NONE, Links(P::kSyncSource)}, // sync-source LED tray (42); normal 11
    { 12, 132, 177, 261, 274, "cvExtLed2",            11, 0, LAYOUT_G("SPDIFSyncLabelCover.bmp", "2"), Links(P::kSyncSource, P::kSyncLocked, P::kEnableSPDIF, P::kSyncStatus)}, // sync code 2, S/PDIF; normal 12
    { 13, 132, 177, 276, 290, "cvExtLed2",            11, 0, LAYOUT_G("ADAT1SyncLabelCover.bmp", "3"), Links(P::kSyncSource, P::kSyncLocked, P::kEnableADAT1, P::kSyncStatus)}, // sync code 3, ADAT 1; normal 13
    { 14, 132, 177, 290, 303, "cvExtLed2",            11, 0, LAYOUT_G("ADAT2SyncLabelCover.bmp", "4"), Links(P::kSyncSource, P::kSyncLocked, P::kEnableADAT2, P::kSyncStatus)}, // sync code 4, ADAT 2; normal 14
    { 15, 132, 177, 304, 317, "cvExtLed2",            11, 0, LAYOUT_G("ADAT2SyncLabelCover.bmp", "5"), Links(P::kSyncSource, P::kSyncLocked, P::kModelXL, P::kSyncStatus)}, // sync code 5, word clock (XL model); normal 15
    { 16, 132, 177, 318, 331, "cvExtLed2",            11, 0, LAYOUT_G("ADAT2SyncLabelCover.bmp", "0"), Links(P::kSyncSource, P::kSyncLocked, P::kSampleRate, P::kSyncStatus)}, // sync code 0, internal; normal 16
    { 17, 322, 377,  34,  87, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 1+2; normal 23
    { 18, 342, 357,  72,  87, "cvAlphaButton3",       17, 0, LAYOUT_M, Links(P::kMuteOutputs12, P::kMuteOutputs34, P::kMuteOutputs56, P::kMuteOutputs78, P::kLinkOutputLevels, P::kHardwareControl12)}, // mute 1+2 (12), ganged; normal 24
    { 19, 362, 377,  58,  73, "cvAlphaButton",        17, 0, LAYOUT_S, Links(P::kSoloOutputs12)}, // solo 1+2 (8); normal 25
    { 20, 322, 337,  58,  73, "cvAlphaButton3",       17, 0, LAYOUT_D, Links(P::kDimOutputs12, P::kDimOutputs34, P::kDimOutputs56, P::kDimOutputs78, P::kLinkOutputLevels, P::kHardwareControl12)}, // dim 1+2 (16), ganged; normal 26
    { 21, 354, 369,  34,  49, "cvAlphaButton",        17, 0, LAYOUT_AC, Links(P::kPadOutputs12)}, // active monitor pad 1+2 (4); normal 27
    { 22, 330, 345,  34,  49, "cvAlphaButton3",       17, 0, LAYOUT_H, Links(P::kHardwareControl12, P::kHardwareControl34, P::kHardwareControl56, P::kHardwareControl78, P::kLinkOutputLevels)}, // hardware control 1+2 (0), ganged; normal 28
    { 23, 336, 363,  45,  70, "cvKnob5",              17, 0, LAYOUT_K5, Links(P::kOutputLevel12, P::kOutputLevel34, P::kOutputLevel56, P::kOutputLevel78, P::kLinkOutputLevels, P::kHardwareControl12)}, // level 1+2 (20), ganged; normal 29
    { 24, 322, 377, 114, 167, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 3+4; normal 30
    { 25, 342, 357, 152, 167, "cvAlphaButton3",       24, 0, LAYOUT_M, Links(P::kMuteOutputs34, P::kMuteOutputs12, P::kMuteOutputs56, P::kMuteOutputs78, P::kLinkOutputLevels, P::kHardwareControl34)}, // mute 3+4 (13); normal 31
    { 26, 362, 377, 138, 153, "cvAlphaButton",        24, 0, LAYOUT_S, Links(P::kSoloOutputs34)}, // solo 3+4 (9); normal 32
    { 27, 322, 337, 138, 153, "cvAlphaButton3",       24, 0, LAYOUT_D, Links(P::kDimOutputs34, P::kDimOutputs12, P::kDimOutputs56, P::kDimOutputs78, P::kLinkOutputLevels, P::kHardwareControl34)}, // dim 3+4 (17); normal 33
    { 28, 354, 369, 114, 129, "cvAlphaButton",        24, 0, LAYOUT_AC, Links(P::kPadOutputs34)}, // pad 3+4 (5); normal 34
    { 29, 330, 345, 114, 129, "cvAlphaButton3",       24, 0, LAYOUT_H, Links(P::kHardwareControl34, P::kHardwareControl12, P::kHardwareControl56, P::kHardwareControl78, P::kLinkOutputLevels)}, // hardware control 3+4 (1); normal 35
    { 30, 336, 363, 125, 150, "cvKnob5",              24, 0, LAYOUT_K5, Links(P::kOutputLevel34, P::kOutputLevel12, P::kOutputLevel56, P::kOutputLevel78, P::kLinkOutputLevels, P::kHardwareControl34)}, // level 3+4 (21); normal 36
    { 31, 322, 377, 194, 247, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 5+6; normal 37
    { 32, 342, 357, 232, 247, "cvAlphaButton3",       31, 0, LAYOUT_M, Links(P::kMuteOutputs56, P::kMuteOutputs34, P::kMuteOutputs12, P::kMuteOutputs78, P::kLinkOutputLevels, P::kHardwareControl56)}, // mute 5+6 (14); normal 38
    { 33, 362, 377, 218, 233, "cvAlphaButton",        31, 0, LAYOUT_S, Links(P::kSoloOutputs56)}, // solo 5+6 (10); normal 39
    { 34, 322, 337, 218, 233, "cvAlphaButton3",       31, 0, LAYOUT_D, Links(P::kDimOutputs56, P::kDimOutputs78, P::kDimOutputs34, P::kDimOutputs12, P::kLinkOutputLevels, P::kHardwareControl56)}, // dim 5+6 (18); normal 40
    { 35, 354, 369, 194, 209, "cvAlphaButton",        31, 0, LAYOUT_AC, Links(P::kPadOutputs56)}, // pad 5+6 (6); normal 41
    { 36, 330, 345, 194, 209, "cvAlphaButton3",       31, 0, LAYOUT_H, Links(P::kHardwareControl56, P::kHardwareControl34, P::kHardwareControl12, P::kHardwareControl78, P::kLinkOutputLevels)}, // hardware control 5+6 (2); normal 42
    { 37, 336, 363, 205, 230, "cvKnob5",              31, 0, LAYOUT_K5, Links(P::kOutputLevel56, P::kOutputLevel34, P::kOutputLevel12, P::kOutputLevel78, P::kLinkOutputLevels, P::kHardwareControl56)}, // level 5+6 (22); normal 43
    { 38, 322, 377, 274, 327, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 7+8; normal 44
    { 39, 342, 357, 312, 327, "cvAlphaButton3",       38, 0, LAYOUT_M, Links(P::kMuteOutputs78, P::kMuteOutputs56, P::kMuteOutputs34, P::kMuteOutputs12, P::kLinkOutputLevels, P::kHardwareControl78)}, // mute 7+8 (15); normal 45
    { 40, 362, 377, 298, 313, "cvAlphaButton",        38, 0, LAYOUT_S, Links(P::kSoloOutputs78)}, // solo 7+8 (11); normal 46
    { 41, 322, 337, 298, 313, "cvAlphaButton3",       38, 0, LAYOUT_D, Links(P::kDimOutputs78, P::kDimOutputs56, P::kDimOutputs34, P::kDimOutputs12, P::kLinkOutputLevels, P::kHardwareControl78)}, // dim 7+8 (19); normal 47
    { 42, 354, 369, 274, 289, "cvAlphaButton",        38, 0, LAYOUT_AC, Links(P::kPadOutputs78)}, // pad 7+8 (7); normal 48
    { 43, 330, 345, 274, 289, "cvAlphaButton3",       38, 0, LAYOUT_H, Links(P::kHardwareControl78, P::kHardwareControl56, P::kHardwareControl34, P::kHardwareControl12, P::kLinkOutputLevels)}, // hardware control 7+8 (3); normal 49
    { 44, 336, 363, 285, 310, "cvKnob5",              38, 0, LAYOUT_K5, Links(P::kOutputLevel78, P::kOutputLevel56, P::kOutputLevel34, P::kOutputLevel12, P::kLinkOutputLevels, P::kHardwareControl78)}, // level 7+8 (23); normal 50
    { 45,  25,  89, 204, 218, "cvButton",             1,  0, LAYOUT_A, Links(P::kAC3Passthrough)}, // "Allow AC3 Passthrough" (34); normal 52
    { 46,  25,  87, 218, 233, "cvButton",             1,  0, LAYOUT_A, Links(P::kMIDIThrough)}, // "Enable MIDI Through" (33); normal 53
    { 47, 131, 196, 128, 143, "cvButton",             1,  0, LAYOUT_A, Links(P::kLinkOutputLevels)}, // "Link Output Level controls" (24); normal 55
    { 48, 131, 174,  24,  39, "cvPushButton",         1,  0, LAYOUT_P2, Links(P::kLoadSettingsFile)}, // "Load Settings File" (36); normal 58
    { 49, 131, 174,  38,  53, "cvPushButton",         1,  0, LAYOUT_P3, Links(P::kSaveSettingsFile)}, // "Save Settings File" (37); normal 59
    { 50, 131, 184,  76,  91, "cvPushButton",         1,  0, LAYOUT_P2, Links(P::kSoundCardMode)}, // "SoundCard Mode" (51); normal 60
    { 51, 131, 181,  90, 105, "cvPushButton",         1,  0, LAYOUT_P3, Links(P::kTrackMode)}, // "Track Mode" (52); normal 61
    { 52,  25,  74, 166, 181, "cvButton",             1,  0, LAYOUT_P1, Links(P::kFloatWindowMode)}, // "Float Window Mode" (38); normal 62
    { 53, 182, 197, 261, 276, "cvSyncButton",         1,  0, LAYOUT_A, Links(P::kEnableSPDIF)}, // lamp "Enable S/PDIF Input" (46); normal 63
    { 54, 202, 234,   8,  44, "cvLogoButton",         1,  0, LAYOUT_NONE, Links(P::kLogoHotSpot)}, // logo hot spot (35); normal 64
    { 55,  25,  82,  24,  39, "cvIsXLButton",         1,  0, LAYOUT_I("ShrinkPhantom1Cover.bmp"), Links(P::kPhantom5to8, P::kModelXL)}, // phantom power inputs 5-8 (29); normal 65
    { 56,  25,  82,  38,  53, "cvIsXLButton",         1,  0, LAYOUT_I("ShrinkPhantom2Cover.bmp"), Links(P::kPhantom1to4, P::kModelXL)}, // phantom power inputs 1-4 (28); normal 66
    { 57,  25,  82,  76,  91, "cvIsXLButton",         1,  0, LAYOUT_I("ShrinkInsert1Cover.bmp"), Links(P::kInsertInput1, P::kModelXL)}, // insert on input 1 (30); normal 67
    { 58,  25,  82,  90, 105, "cvIsXLButton",         1,  0, LAYOUT_I("ShrinkInsert2Cover.bmp"), Links(P::kInsertInput2, P::kModelXL)}, // insert on input 2 (31); normal 68
    { 59, 182, 197, 275, 290, "cvADATButton",         1,  0, LAYOUT_J6("EnableADAT1Cover.bmp", "EnableADAT1Mask.bmp", "1"), Links(P::kEnableADAT1, P::kADAT1Available)}, // ADAT 1 input lamp (47, availability 49); normal 69
    { 60, 182, 197, 289, 304, "cvADATButton",         1,  0, LAYOUT_J6("EnableADAT2Cover.bmp", "EnableADAT2Mask.bmp", "2"), Links(P::kEnableADAT2, P::kADAT2Available)}, // ADAT 2 input lamp (48, availability 50); normal 70
    { 61,  25,  79, 128, 143, "cvButton",             1,  0, LAYOUT_A, Links(P::kPSUHeadroom)}, // "Use PSU for greater headroom" (32); normal 75
    { 62, 176, 225, 230, 239, "cvPushButton",         1,  0, LAYOUT_U1, Links(P::kSelectUnit)}, // "Select Unit" (27); normal 80
    { 63, 126, 175, 230, 239, "cvPushButton",         1,  0, LAYOUT_U2, Links(P::kIdentifyUnit)}, // "Identify Unit" (25); normal 81
    { 64, 128, 225, 221, 229, "cvTextButton",         1,  0, LAYOUT_T, Links(P::kEditUnitName)}, // unit name text, "Edit Unit Name" (26); normal 82
};
static_assert(g_AC3LayoutTable[kAC3LayoutCount - 1].className[0] != '\0', "a record is missing");
