// The compact panel: the full panel without the input mixer; "normal N" names the full panel's counterpart.
#include "controls/LayoutTables.h"
#include "model/ParameterIds.h"
#include "controls/LayoutArgumentSets.h"

namespace P = Param;

#define LAYOUT_BG "BackgroundShrink.bmp"
#define LAYOUT_SYNC_LIT "SampleRateLed.bmp"

// Rows: id, left, right, top, bottom, class, parent, hidden, arguments, links.
constexpr LayoutRecord g_ShrinkLayoutTable[kShrinkLayoutCount] = {
    {  0,   0, 456,   0, 373, "Canvas",               -1, 0, LAYOUT_NONE, Links()}, // root, no bitmap; normal 0
    {  1,   0, 456,   0, 373, "cvCanvas",             0,  0, LAYOUT_C, Links()}, // background; normal 1
    {  2,  70,  97, 309, 331, "cvLockDisplay",        1,  0, LAYOUT_V("InUse.bmp"), Links(P::kInUse)}, // unit-in-use display (44); normal 2
    {  3, 204, 237, 311, 333, "cvLockDisplay",        1,  0, LAYOUT_V("Lck.bmp"), Links(P::kSyncLocked)}, // "Sync Locked" display (45); normal 3
    {  4,  26,  65, 286, 364, "cvTray6",              1,  0, LAYOUT_NONE, Links(P::kSampleRate)}, // sample-rate LED tray (41); normal 4
    {  5,  26,  65, 286, 299, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "1"), Links(P::kSampleRate, P::kInUse)}, // rate code 1; normal 5
    {  6,  26,  65, 298, 312, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "2"), Links(P::kSampleRate, P::kInUse)}, // rate code 2; normal 6
    {  7,  26,  65, 310, 323, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "3"), Links(P::kSampleRate, P::kInUse)}, // rate code 3; normal 7
    {  8,  26,  65, 322, 335, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "4"), Links(P::kSampleRate, P::kInUse)}, // rate code 4; normal 8
    {  9,  26,  65, 334, 347, "cvExtLed",             4,  0, LAYOUT_PLUS(LAYOUT_E, "5"), Links(P::kSampleRate, P::kInUse, P::kModelXL)}, // rate code 5 (XL model); normal 9
    { 10,  26,  65, 345, 358, "cvExtLed",             4,  0, LAYOUT_PLUS(LAYOUT_E, "6"), Links(P::kSampleRate, P::kInUse, P::kModelXL)}, // rate code 6 (XL model); normal 10
    { 11, 132, 177, 286, 361, "cvTray6",              1,  0, LAYOUT_NONE, Links(P::kSyncSource)}, // sync-source LED tray (42); normal 11
    { 12, 132, 177, 286, 299, "cvExtLed2",            11, 0, LAYOUT_G("SPDIFSyncLabelCover.bmp", "2"), Links(P::kSyncSource, P::kSyncLocked, P::kEnableSPDIF, P::kSyncStatus)}, // sync code 2, S/PDIF; normal 12
    { 13, 132, 177, 301, 315, "cvExtLed2",            11, 0, LAYOUT_G("ADAT1SyncLabelCover.bmp", "3"), Links(P::kSyncSource, P::kSyncLocked, P::kEnableADAT1, P::kSyncStatus)}, // sync code 3, ADAT 1; normal 13
    { 14, 132, 177, 315, 328, "cvExtLed2",            11, 0, LAYOUT_G("ADAT2SyncLabelCover.bmp", "4"), Links(P::kSyncSource, P::kSyncLocked, P::kEnableADAT2, P::kSyncStatus)}, // sync code 4, ADAT 2; normal 14
    { 15, 132, 177, 329, 342, "cvExtLed2",            11, 0, LAYOUT_G("ADAT2SyncLabelCover.bmp", "5"), Links(P::kSyncSource, P::kSyncLocked, P::kModelXL, P::kSyncStatus)}, // sync code 5, word clock (XL model); normal 15
    { 16, 132, 177, 343, 356, "cvExtLed2",            11, 0, LAYOUT_G("ADAT2SyncLabelCover.bmp", "0"), Links(P::kSyncSource, P::kSyncLocked, P::kSampleRate, P::kSyncStatus)}, // sync code 0, internal; normal 16
    { 17, 260, 372,  63,  78, "cvHSlider",            1,  0, LAYOUT_X, Links(P::kBalanceOutputs12)}, // balance to outputs 1+2 (53); normal 19
    { 18, 260, 372, 133, 148, "cvHSlider",            1,  0, LAYOUT_X, Links(P::kBalanceOutputs34)}, // balance to outputs 3+4 (54); normal 20
    { 19, 260, 372, 203, 218, "cvHSlider",            1,  0, LAYOUT_X, Links(P::kBalanceOutputs56)}, // balance to outputs 5+6 (56); normal 21
    { 20, 260, 372, 273, 288, "cvHSlider",            1,  0, LAYOUT_X, Links(P::kBalanceOutputs78)}, // balance to outputs 7+8 (58); normal 22
    { 21, 378, 433,  29,  82, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 1+2; normal 23
    { 22, 398, 413,  67,  82, "cvAlphaButton3",       21, 0, LAYOUT_M, Links(P::kMuteOutputs12, P::kMuteOutputs34, P::kMuteOutputs56, P::kMuteOutputs78, P::kLinkOutputLevels, P::kHardwareControl12)}, // mute 1+2 (12), ganged; normal 24
    { 23, 418, 433,  53,  68, "cvAlphaButton",        21, 0, LAYOUT_S, Links(P::kSoloOutputs12)}, // solo 1+2 (8); normal 25
    { 24, 378, 393,  53,  68, "cvAlphaButton3",       21, 0, LAYOUT_D, Links(P::kDimOutputs12, P::kDimOutputs34, P::kDimOutputs56, P::kDimOutputs78, P::kLinkOutputLevels, P::kHardwareControl12)}, // dim 1+2 (16), ganged; normal 26
    { 25, 410, 425,  29,  44, "cvAlphaButton",        21, 0, LAYOUT_AC, Links(P::kPadOutputs12)}, // active monitor pad 1+2 (4); normal 27
    { 26, 386, 401,  29,  44, "cvAlphaButton3",       21, 0, LAYOUT_H, Links(P::kHardwareControl12, P::kHardwareControl34, P::kHardwareControl56, P::kHardwareControl78, P::kLinkOutputLevels)}, // hardware control 1+2 (0), ganged; normal 28
    { 27, 392, 419,  40,  65, "cvKnob5",              21, 0, LAYOUT_K5, Links(P::kOutputLevel12, P::kOutputLevel34, P::kOutputLevel56, P::kOutputLevel78, P::kLinkOutputLevels, P::kHardwareControl12)}, // level 1+2 (20), ganged; normal 29
    { 28, 378, 433,  99, 152, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 3+4; normal 30
    { 29, 398, 413, 137, 152, "cvAlphaButton3",       28, 0, LAYOUT_M, Links(P::kMuteOutputs34, P::kMuteOutputs12, P::kMuteOutputs56, P::kMuteOutputs78, P::kLinkOutputLevels, P::kHardwareControl34)}, // mute 3+4 (13); normal 31
    { 30, 418, 433, 123, 138, "cvAlphaButton",        28, 0, LAYOUT_S, Links(P::kSoloOutputs34)}, // solo 3+4 (9); normal 32
    { 31, 378, 393, 123, 138, "cvAlphaButton3",       28, 0, LAYOUT_D, Links(P::kDimOutputs34, P::kDimOutputs12, P::kDimOutputs56, P::kDimOutputs78, P::kLinkOutputLevels, P::kHardwareControl34)}, // dim 3+4 (17); normal 33
    { 32, 410, 425,  99, 114, "cvAlphaButton",        28, 0, LAYOUT_AC, Links(P::kPadOutputs34)}, // pad 3+4 (5); normal 34
    { 33, 386, 401,  99, 114, "cvAlphaButton3",       28, 0, LAYOUT_H, Links(P::kHardwareControl34, P::kHardwareControl12, P::kHardwareControl56, P::kHardwareControl78, P::kLinkOutputLevels)}, // hardware control 3+4 (1); normal 35
    { 34, 392, 419, 110, 135, "cvKnob5",              28, 0, LAYOUT_K5, Links(P::kOutputLevel34, P::kOutputLevel12, P::kOutputLevel56, P::kOutputLevel78, P::kLinkOutputLevels, P::kHardwareControl34)}, // level 3+4 (21); normal 36
    { 35, 378, 433, 169, 222, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 5+6; normal 37
    { 36, 398, 413, 207, 222, "cvAlphaButton3",       35, 0, LAYOUT_M, Links(P::kMuteOutputs56, P::kMuteOutputs34, P::kMuteOutputs12, P::kMuteOutputs78, P::kLinkOutputLevels, P::kHardwareControl56)}, // mute 5+6 (14); normal 38
    { 37, 418, 433, 193, 208, "cvAlphaButton",        35, 0, LAYOUT_S, Links(P::kSoloOutputs56)}, // solo 5+6 (10); normal 39
    { 38, 378, 393, 193, 208, "cvAlphaButton3",       35, 0, LAYOUT_D, Links(P::kDimOutputs56, P::kDimOutputs78, P::kDimOutputs34, P::kDimOutputs12, P::kLinkOutputLevels, P::kHardwareControl56)}, // dim 5+6 (18); normal 40
    { 39, 410, 425, 169, 184, "cvAlphaButton",        35, 0, LAYOUT_AC, Links(P::kPadOutputs56)}, // pad 5+6 (6); normal 41
    { 40, 386, 401, 169, 184, "cvAlphaButton3",       35, 0, LAYOUT_H, Links(P::kHardwareControl56, P::kHardwareControl34, P::kHardwareControl12, P::kHardwareControl78, P::kLinkOutputLevels)}, // hardware control 5+6 (2); normal 42
    { 41, 392, 419, 180, 205, "cvKnob5",              35, 0, LAYOUT_K5, Links(P::kOutputLevel56, P::kOutputLevel34, P::kOutputLevel12, P::kOutputLevel78, P::kLinkOutputLevels, P::kHardwareControl56)}, // level 5+6 (22); normal 43
    { 42, 378, 433, 239, 292, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 7+8; normal 44
    { 43, 398, 413, 277, 292, "cvAlphaButton3",       42, 0, LAYOUT_M, Links(P::kMuteOutputs78, P::kMuteOutputs56, P::kMuteOutputs34, P::kMuteOutputs12, P::kLinkOutputLevels, P::kHardwareControl78)}, // mute 7+8 (15); normal 45
    { 44, 418, 433, 263, 278, "cvAlphaButton",        42, 0, LAYOUT_S, Links(P::kSoloOutputs78)}, // solo 7+8 (11); normal 46
    { 45, 378, 393, 263, 278, "cvAlphaButton3",       42, 0, LAYOUT_D, Links(P::kDimOutputs78, P::kDimOutputs56, P::kDimOutputs34, P::kDimOutputs12, P::kLinkOutputLevels, P::kHardwareControl78)}, // dim 7+8 (19); normal 47
    { 46, 410, 425, 239, 254, "cvAlphaButton",        42, 0, LAYOUT_AC, Links(P::kPadOutputs78)}, // pad 7+8 (7); normal 48
    { 47, 386, 401, 239, 254, "cvAlphaButton3",       42, 0, LAYOUT_H, Links(P::kHardwareControl78, P::kHardwareControl56, P::kHardwareControl34, P::kHardwareControl12, P::kLinkOutputLevels)}, // hardware control 7+8 (3); normal 49
    { 48, 392, 419, 250, 275, "cvKnob5",              42, 0, LAYOUT_K5, Links(P::kOutputLevel78, P::kOutputLevel56, P::kOutputLevel34, P::kOutputLevel12, P::kLinkOutputLevels, P::kHardwareControl78)}, // level 7+8 (23); normal 50
    { 49, 131, 183, 185, 200, "cvPushButton",         1,  0, LAYOUT_P1, Links(P::kExpandMode)}, // "Expand Mode" (40)
    { 50,  25,  89, 228, 242, "cvButton",             1,  0, LAYOUT_A, Links(P::kAC3Passthrough)}, // "Allow AC3 Passthrough" (34); normal 52
    { 51,  25,  87, 242, 257, "cvButton",             1,  0, LAYOUT_A, Links(P::kMIDIThrough)}, // "Enable MIDI Through" (33); normal 53
    { 52, 131, 196, 142, 157, "cvButton",             1,  0, LAYOUT_A, Links(P::kLinkOutputLevels)}, // "Link Output Level controls" (24); normal 55
    { 53, 131, 174,  28,  43, "cvPushButton",         1,  0, LAYOUT_P2, Links(P::kLoadSettingsFile)}, // "Load Settings File" (36); normal 58
    { 54, 131, 174,  42,  57, "cvPushButton",         1,  0, LAYOUT_P3, Links(P::kSaveSettingsFile)}, // "Save Settings File" (37); normal 59
    { 55, 131, 184,  85, 100, "cvPushButton",         1,  0, LAYOUT_P2, Links(P::kSoundCardMode)}, // "SoundCard Mode" (51); normal 60
    { 56, 131, 181,  99, 114, "cvPushButton",         1,  0, LAYOUT_P3, Links(P::kTrackMode)}, // "Track Mode" (52); normal 61
    { 57,  25,  74, 185, 200, "cvButton",             1,  0, LAYOUT_P1, Links(P::kFloatWindowMode)}, // "Float Window Mode" (38); normal 62
    { 58, 182, 197, 287, 302, "cvSyncButton",         1,  0, LAYOUT_A, Links(P::kEnableSPDIF)}, // lamp "Enable S/PDIF Input" (46); normal 63
    { 59, 202, 234,   8,  44, "cvLogoButton",         1,  0, LAYOUT_NONE, Links(P::kLogoHotSpot)}, // logo hot spot (35); normal 64
    { 60,  25,  82,  28,  43, "cvIsXLButton",         1,  0, LAYOUT_I("ShrinkPhantom1Cover.bmp"), Links(P::kPhantom5to8, P::kModelXL)}, // phantom power inputs 5-8 (29); normal 65
    { 61,  25,  82,  42,  57, "cvIsXLButton",         1,  0, LAYOUT_I("ShrinkPhantom2Cover.bmp"), Links(P::kPhantom1to4, P::kModelXL)}, // phantom power inputs 1-4 (28); normal 66
    { 62,  25,  82,  85, 100, "cvIsXLButton",         1,  0, LAYOUT_I("ShrinkInsert1Cover.bmp"), Links(P::kInsertInput1, P::kModelXL)}, // insert on input 1 (30); normal 67
    { 63,  25,  82,  99, 114, "cvIsXLButton",         1,  0, LAYOUT_I("ShrinkInsert2Cover.bmp"), Links(P::kInsertInput2, P::kModelXL)}, // insert on input 2 (31); normal 68
    { 64, 182, 197, 301, 316, "cvADATButton",         1,  0, LAYOUT_J6("EnableADAT1Cover.bmp", "EnableADAT1Mask.bmp", "1"), Links(P::kEnableADAT1, P::kADAT1Available)}, // ADAT 1 input lamp (47, availability 49); normal 69
    { 65, 182, 197, 315, 330, "cvADATButton",         1,  0, LAYOUT_J6("EnableADAT2Cover.bmp", "EnableADAT2Mask.bmp", "2"), Links(P::kEnableADAT2, P::kADAT2Available)}, // ADAT 2 input lamp (48, availability 50); normal 70
    { 66, 352, 367, 105, 120, "cvPushButton",         1,  0, LAYOUT_P4, Links(P::kPlaybackSourceOutputs34)}, // source selector outputs 3+4 (55); normal 71
    { 67, 352, 367, 175, 190, "cvPushButton",         1,  0, LAYOUT_P4, Links(P::kPlaybackSourceOutputs56)}, // source selector outputs 5+6 (57); normal 72
    { 68, 352, 367, 245, 260, "cvPushButton",         1,  0, LAYOUT_P4, Links(P::kPlaybackSourceOutputs78)}, // source selector outputs 7+8 (59); normal 73
    { 69, 352, 367, 315, 330, "cvPushButton",         1,  0, LAYOUT_P4, Links(P::kPlaybackSourceSPDIF)}, // source selector S/PDIF (61); normal 74
    { 70,  25,  79, 142, 157, "cvButton",             1,  0, LAYOUT_A, Links(P::kPSUHeadroom)}, // "Use PSU for greater headroom" (32); normal 75
    { 71, 333, 346, 102, 123, "cvFXLed",              1,  0, LAYOUT_L, Links(P::kPlaybackSourceOutputs34)}, // LED of 55; normal 76
    { 72, 333, 346, 172, 193, "cvFXLed",              1,  0, LAYOUT_L, Links(P::kPlaybackSourceOutputs56)}, // LED of 57; normal 77
    { 73, 333, 346, 242, 263, "cvFXLed",              1,  0, LAYOUT_L, Links(P::kPlaybackSourceOutputs78)}, // LED of 59; normal 78
    { 74, 333, 346, 312, 333, "cvFXLed",              1,  0, LAYOUT_L, Links(P::kPlaybackSourceSPDIF)}, // LED of 61; normal 79
    { 75, 176, 225, 248, 257, "cvPushButton",         1,  0, LAYOUT_U1, Links(P::kSelectUnit)}, // "Select Unit" (27); normal 80
    { 76, 126, 175, 248, 257, "cvPushButton",         1,  0, LAYOUT_U2, Links(P::kIdentifyUnit)}, // "Identify Unit" (25); normal 81
    { 77, 128, 225, 239, 247, "cvTextButton",         1,  0, LAYOUT_T, Links(P::kEditUnitName)}, // unit name text, "Edit Unit Name" (26); normal 82
    { 78, 260, 372, 343, 358, "cvHSlider",            1,  0, LAYOUT_X, Links(P::kBalanceSPDIFOutputs)}, // balance to S/PDIF outputs (60); normal 87
};
static_assert(g_ShrinkLayoutTable[kShrinkLayoutCount - 1].className[0] != '\0', "a record is missing");
