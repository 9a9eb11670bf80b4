// The full panel: input mixer of the selected group, output strips, playback routing, clock and unit settings.
#include "controls/LayoutTables.h"
#include "controls/LayoutArgumentSets.h"

#define LAYOUT_BG "Background.bmp"
#define LAYOUT_SYNC_LIT "TargetSyncLed.bmp"

// Rows: id, left, right, top, bottom, class, parent, hidden, arguments, links.
constexpr LayoutRecord g_NormalLayoutTable[kNormalLayoutCount] = {
    // Root, background, status and clock selection.
    {  0,   0, 704,   0, 394, "Canvas",               -1, 0, LAYOUT_NONE, Links()}, // root, no bitmap
    {  1,   0, 704,   0, 394, "cvCanvas",             0,  0, LAYOUT_C, Links()}, // background
    {  2, 317, 344, 332, 354, "cvLockDisplay",        1,  0, LAYOUT_V("InUse.bmp"), Links(44)}, // unit-in-use display (44)
    {  3, 453, 486, 332, 354, "cvLockDisplay",        1,  0, LAYOUT_V("Lck.bmp"), Links(45)}, // "Sync Locked" display (45)
    {  4, 274, 313, 307, 382, "cvTray6",              1,  0, LAYOUT_NONE, Links(41)}, // sample-rate LED tray (41)
    {  5, 274, 313, 307, 320, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "1"), Links(41, 44)}, // rate code 1
    {  6, 274, 313, 319, 333, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "2"), Links(41, 44)}, // rate code 2
    {  7, 274, 313, 331, 344, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "3"), Links(41, 44)}, // rate code 3
    {  8, 274, 313, 343, 356, "cvRateLed",            4,  0, LAYOUT_PLUS(LAYOUT_R, "4"), Links(41, 44)}, // rate code 4
    {  9, 274, 313, 355, 368, "cvExtLed",             4,  0, LAYOUT_PLUS(LAYOUT_E, "5"), Links(41, 44, 180)}, // rate code 5 (XL model)
    { 10, 274, 313, 367, 380, "cvExtLed",             4,  0, LAYOUT_PLUS(LAYOUT_E, "6"), Links(41, 44, 180)}, // rate code 6 (XL model)
    { 11, 380, 425, 309, 378, "cvTray6",              1,  0, LAYOUT_NONE, Links(42)}, // sync-source LED tray (42)
    { 12, 380, 425, 309, 322, "cvExtLed2",            11, 0, LAYOUT_G("SPDIFSyncLabelCover.bmp", "2"), Links(42, 45, 46, 43)}, // sync code 2, S/PDIF
    { 13, 380, 425, 323, 337, "cvExtLed2",            11, 0, LAYOUT_G("ADAT1SyncLabelCover.bmp", "3"), Links(42, 45, 47, 43)}, // sync code 3, ADAT 1
    { 14, 380, 425, 337, 350, "cvExtLed2",            11, 0, LAYOUT_G("ADAT2SyncLabelCover.bmp", "4"), Links(42, 45, 48, 43)}, // sync code 4, ADAT 2
    { 15, 380, 425, 351, 364, "cvExtLed2",            11, 0, LAYOUT_G("WCLKSyncLabelCover.bmp", "5"), Links(42, 45, 180, 43)}, // sync code 5, word clock (XL model)
    { 16, 380, 425, 365, 378, "cvExtLed2",            11, 0, LAYOUT_G("WCLKSyncLabelCover.bmp", "0"), Links(42, 45, 41, 43)}, // sync code 0, internal
    // Faders of the first two input channels, balance sliders.
    { 17,  40,  61,  64, 192, "cvVSlider2",           1,  0, LAYOUT_F, Links(179, 62, 63, 130, 134, 135, 138, 139, 140, 155, 159, 160, 175)}, // fader, channel 1 of the group
    { 18, 100, 121,  64, 192, "cvVSlider2",           1,  0, LAYOUT_F, Links(179, 63, 62, 130, 135, 134, 138, 140, 139, 155, 160, 159, 175)}, // fader, channel 2 of the group
    { 19, 508, 620,  70,  85, "cvHSlider",            1,  0, LAYOUT_X, Links(53)}, // balance to outputs 1+2 (53)
    { 20, 508, 620, 143, 158, "cvHSlider",            1,  0, LAYOUT_X, Links(54)}, // balance to outputs 3+4 (54)
    { 21, 508, 620, 216, 231, "cvHSlider",            1,  0, LAYOUT_X, Links(56)}, // balance to outputs 5+6 (56)
    { 22, 508, 620, 289, 304, "cvHSlider",            1,  0, LAYOUT_X, Links(58)}, // balance to outputs 7+8 (58)
    // Output strips: an alpha canvas with six controls each.
    { 23, 626, 681,  36,  89, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 1+2
    { 24, 646, 661,  74,  89, "cvAlphaButton3",       23, 0, LAYOUT_M, Links(12, 13, 14, 15, 24, 0)}, // mute 1+2 (12), ganged
    { 25, 666, 681,  60,  75, "cvAlphaButton",        23, 0, LAYOUT_S, Links(8)}, // solo 1+2 (8)
    { 26, 626, 641,  60,  75, "cvAlphaButton3",       23, 0, LAYOUT_D, Links(16, 17, 18, 19, 24, 0)}, // dim 1+2 (16), ganged
    { 27, 658, 673,  36,  51, "cvAlphaButton",        23, 0, LAYOUT_AC, Links(4)}, // active monitor pad 1+2 (4)
    { 28, 634, 649,  36,  51, "cvAlphaButton3",       23, 0, LAYOUT_H, Links(0, 1, 2, 3, 24)}, // hardware control 1+2 (0), ganged
    { 29, 640, 667,  47,  72, "cvKnob5",              23, 0, LAYOUT_K5, Links(20, 21, 22, 23, 24, 0)}, // level 1+2 (20), ganged
    { 30, 626, 681, 109, 162, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 3+4
    { 31, 646, 661, 147, 162, "cvAlphaButton3",       30, 0, LAYOUT_M, Links(13, 12, 14, 15, 24, 1)}, // mute 3+4 (13)
    { 32, 666, 681, 133, 148, "cvAlphaButton",        30, 0, LAYOUT_S, Links(9)}, // solo 3+4 (9)
    { 33, 626, 641, 133, 148, "cvAlphaButton3",       30, 0, LAYOUT_D, Links(17, 16, 18, 19, 24, 1)}, // dim 3+4 (17)
    { 34, 658, 673, 109, 124, "cvAlphaButton",        30, 0, LAYOUT_AC, Links(5)}, // pad 3+4 (5)
    { 35, 634, 649, 109, 124, "cvAlphaButton3",       30, 0, LAYOUT_H, Links(1, 0, 2, 3, 24)}, // hardware control 3+4 (1)
    { 36, 640, 667, 120, 145, "cvKnob5",              30, 0, LAYOUT_K5, Links(21, 20, 22, 23, 24, 1)}, // level 3+4 (21)
    { 37, 626, 681, 182, 235, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 5+6
    { 38, 646, 661, 220, 235, "cvAlphaButton3",       37, 0, LAYOUT_M, Links(14, 13, 12, 15, 24, 2)}, // mute 5+6 (14)
    { 39, 666, 681, 206, 221, "cvAlphaButton",        37, 0, LAYOUT_S, Links(10)}, // solo 5+6 (10)
    { 40, 626, 641, 206, 221, "cvAlphaButton3",       37, 0, LAYOUT_D, Links(18, 19, 17, 16, 24, 2)}, // dim 5+6 (18)
    { 41, 658, 673, 182, 197, "cvAlphaButton",        37, 0, LAYOUT_AC, Links(6)}, // pad 5+6 (6)
    { 42, 634, 649, 182, 197, "cvAlphaButton3",       37, 0, LAYOUT_H, Links(2, 1, 0, 3, 24)}, // hardware control 5+6 (2)
    { 43, 640, 667, 193, 218, "cvKnob5",              37, 0, LAYOUT_K5, Links(22, 21, 20, 23, 24, 2)}, // level 5+6 (22)
    { 44, 626, 681, 255, 308, "cvAlphaCanvas",        1,  0, LAYOUT_C2, Links()}, // strip outputs 7+8
    { 45, 646, 661, 293, 308, "cvAlphaButton3",       44, 0, LAYOUT_M, Links(15, 14, 13, 12, 24, 3)}, // mute 7+8 (15)
    { 46, 666, 681, 279, 294, "cvAlphaButton",        44, 0, LAYOUT_S, Links(11)}, // solo 7+8 (11)
    { 47, 626, 641, 279, 294, "cvAlphaButton3",       44, 0, LAYOUT_D, Links(19, 18, 17, 16, 24, 3)}, // dim 7+8 (19)
    { 48, 658, 673, 255, 270, "cvAlphaButton",        44, 0, LAYOUT_AC, Links(7)}, // pad 7+8 (7)
    { 49, 634, 649, 255, 270, "cvAlphaButton3",       44, 0, LAYOUT_H, Links(3, 2, 1, 0, 24)}, // hardware control 7+8 (3)
    { 50, 640, 667, 266, 291, "cvKnob5",              44, 0, LAYOUT_K5, Links(23, 22, 21, 20, 24, 3)}, // level 7+8 (23)
    // Buttons, pan knobs of the first two channels, settings and unit controls.
    { 51, 148, 200, 366, 381, "cvPushButton",         1,  0, LAYOUT_P1, Links(39)}, // "Shrink Mode" (39)
    { 52, 252, 316, 248, 262, "cvButton",             1,  0, LAYOUT_A, Links(34)}, // "Allow AC3 Passthrough" (34)
    { 53, 252, 314, 262, 277, "cvButton",             1,  0, LAYOUT_A, Links(33)}, // "Enable MIDI Through" (33)
    { 54,  72,  87,  26,  41, "cvLinkButton",         1,  0, LAYOUT_A, Links(179, 130, 138, 155, 175)}, // stereo link, channels 1+2 of the group
    { 55, 148, 213, 336, 351, "cvButton",             1,  0, LAYOUT_A, Links(24)}, // "Link Output Level controls" (24)
    { 56,  36,  63,  25,  50, "cvKnob4",              1,  0, LAYOUT_PLUS(LAYOUT_K4, "0"), Links(179, 70, 130, 136, 138, 147, 155, 167, 175)}, // pan, channel 1 of the group, linked position "0"
    { 57,  96, 123,  25,  50, "cvKnob4",              1,  0, LAYOUT_PLUS(LAYOUT_K4, "1"), Links(179, 71, 130, 137, 138, 148, 155, 168, 175)}, // pan, channel 2 of the group, linked position "1"
    { 58, 148, 191, 248, 263, "cvPushButton",         1,  0, LAYOUT_P2, Links(36)}, // "Load Settings File" (36)
    { 59, 148, 191, 262, 277, "cvPushButton",         1,  0, LAYOUT_P3, Links(37)}, // "Save Settings File" (37)
    { 60, 148, 201, 292, 307, "cvPushButton",         1,  0, LAYOUT_P2, Links(51)}, // "SoundCard Mode" (51)
    { 61, 148, 198, 306, 321, "cvPushButton",         1,  0, LAYOUT_P3, Links(52)}, // "Track Mode" (52)
    { 62,  42,  91, 366, 381, "cvButton",             1,  0, LAYOUT_P1, Links(38)}, // "Float Window Mode" (38)
    { 63, 430, 445, 308, 323, "cvSyncButton",         1,  0, LAYOUT_A, Links(46)}, // lamp "Enable S/PDIF Input" (46)
    { 64, 510, 542,   8,  44, "cvLogoButton",         1,  0, LAYOUT_NONE, Links(35)}, // logo hot spot (35)
    { 65,  42,  99, 248, 263, "cvIsXLButton",         1,  0, LAYOUT_I("Phantom1Cover.bmp"), Links(29, 180)}, // phantom power inputs 5-8 (29)
    { 66,  42,  99, 262, 277, "cvIsXLButton",         1,  0, LAYOUT_I("Phantom2Cover.bmp"), Links(28, 180)}, // phantom power inputs 1-4 (28)
    { 67,  42,  99, 292, 307, "cvIsXLButton",         1,  0, LAYOUT_I("Insert1Cover.bmp"), Links(30, 180)}, // insert on input 1 (30)
    { 68,  42,  99, 306, 321, "cvIsXLButton",         1,  0, LAYOUT_I("Insert2Cover.bmp"), Links(31, 180)}, // insert on input 2 (31)
    { 69, 430, 445, 322, 337, "cvADATButton",         1,  0, LAYOUT_J("EnableADAT1Cover.bmp", "EnableADAT1Mask.bmp"), Links(47, 49)}, // ADAT 1 input lamp (47, availability 49)
    { 70, 430, 445, 336, 351, "cvADATButton",         1,  0, LAYOUT_J("EnableADAT2Cover.bmp", "EnableADAT2Mask.bmp"), Links(48, 50)}, // ADAT 2 input lamp (48, availability 50)
    { 71, 600, 615, 115, 130, "cvPushButton",         1,  0, LAYOUT_P4, Links(55)}, // source selector outputs 3+4 (55)
    { 72, 600, 615, 188, 203, "cvPushButton",         1,  0, LAYOUT_P4, Links(57)}, // source selector outputs 5+6 (57)
    { 73, 600, 615, 261, 276, "cvPushButton",         1,  0, LAYOUT_P4, Links(59)}, // source selector outputs 7+8 (59)
    { 74, 600, 615, 334, 349, "cvPushButton",         1,  0, LAYOUT_P4, Links(61)}, // source selector S/PDIF (61)
    { 75,  42,  96, 336, 351, "cvButton",             1,  0, LAYOUT_A, Links(32)}, // "Use PSU for greater headroom" (32)
    { 76, 581, 594, 112, 133, "cvFXLed",              1,  0, LAYOUT_L, Links(55)}, // LED of 55
    { 77, 581, 594, 185, 206, "cvFXLed",              1,  0, LAYOUT_L, Links(57)}, // LED of 57
    { 78, 581, 594, 258, 279, "cvFXLed",              1,  0, LAYOUT_L, Links(59)}, // LED of 59
    { 79, 581, 594, 331, 352, "cvFXLed",              1,  0, LAYOUT_L, Links(61)}, // LED of 61
    { 80, 424, 473, 269, 278, "cvPushButton",         1,  0, LAYOUT_U1, Links(27)}, // "Select Unit" (27)
    { 81, 374, 423, 269, 278, "cvPushButton",         1,  0, LAYOUT_U2, Links(25)}, // "Identify Unit" (25)
    { 82, 376, 473, 260, 268, "cvTextButton",         1,  0, LAYOUT_T, Links(26)}, // unit name text, "Edit Unit Name" (26)
    // Solo and mute of the first two channels, S/PDIF balance, group tabs, the cover of channels 3 to 8.
    { 83,  31,  46, 199, 214, "cvInputButton",        1,  0, LAYOUT_S, Links(179, 78, 86, 88, 96)}, // solo, channel 1 of the group
    { 84,  91, 106, 199, 214, "cvInputButton",        1,  0, LAYOUT_S, Links(179, 79, 87, 89, 97)}, // solo, channel 2 of the group
    { 85,  46,  61, 199, 214, "cvInputButton",        1,  0, LAYOUT_M, Links(179, 104, 112, 114, 122)}, // mute, channel 1 of the group
    { 86, 106, 121, 199, 214, "cvInputButton",        1,  0, LAYOUT_M, Links(179, 105, 113, 115, 123)}, // mute, channel 2 of the group
    { 87, 508, 620, 362, 377, "cvHSlider",            1,  0, LAYOUT_X, Links(60)}, // balance to S/PDIF outputs (60)
    { 88,   4,  17,  14,  66, "cvInputMixTabButton",  1,  0, LAYOUT_W("TabAnalogOn.bmp", LAYOUT_BG, "0"), Links(179)}, // tab group 0, analogue
    { 89,   4,  17,  67, 119, "cvInputMixTabButton",  1,  0, LAYOUT_W("TabSPDIFOn.bmp", "TabSPDIFDisable.bmp", "1"), Links(179, 46)}, // tab group 1, S/PDIF (46)
    { 90,   4,  17, 119, 165, "cvInputMixTabButton",  1,  0, LAYOUT_W("TabADAT1On.bmp", "TabADAT1Disable.bmp", "2"), Links(179, 47)}, // tab group 2, ADAT 1 (47)
    { 91,   4,  17, 165, 214, "cvInputMixTabButton",  1,  0, LAYOUT_W("TabADAT2On.bmp", "TabADAT2Disable.bmp", "3"), Links(179, 48)}, // tab group 3, ADAT 2 (48)
    { 92, 132, 491,  22, 216, "cvADATTray",           1,  0, LAYOUT_Y, Links(179)}, // cover over channels 3-8 while group 1
    // Channels 3 to 8 of the input mixer, under the cover. The S/PDIF group has two channels, so these
    // controls repeat the analogue parameters at their S/PDIF places.
    { 93, 160, 181,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(179, 64, 65, 131, 64, 65, 131, 141, 142, 156, 161, 162, 176)}, // fader, channel 3 of the group
    { 94, 220, 241,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(179, 65, 64, 131, 65, 64, 131, 142, 141, 156, 162, 161, 176)}, // fader, channel 4 of the group
    { 95, 280, 301,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(179, 66, 67, 132, 66, 67, 132, 143, 144, 157, 163, 164, 177)}, // fader, channel 5 of the group
    { 96, 340, 361,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(179, 67, 66, 132, 67, 66, 132, 144, 143, 157, 164, 163, 177)}, // fader, channel 6 of the group
    { 97, 400, 421,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(179, 68, 69, 133, 68, 69, 133, 145, 146, 158, 165, 166, 178)}, // fader, channel 7 of the group
    { 98, 460, 481,  64, 192, "cvVSlider2",           92, 0, LAYOUT_F, Links(179, 69, 68, 133, 69, 68, 133, 146, 145, 158, 166, 165, 178)}, // fader, channel 8 of the group
    { 99, 192, 207,  26,  41, "cvLinkButton",         92, 0, LAYOUT_A, Links(179, 131, 131, 156, 176)}, // stereo link, channels 3+4 of the group
    {100, 312, 327,  26,  41, "cvLinkButton",         92, 0, LAYOUT_A, Links(179, 132, 132, 157, 177)}, // stereo link, channels 5+6 of the group
    {101, 432, 447,  26,  41, "cvLinkButton",         92, 0, LAYOUT_A, Links(179, 133, 133, 158, 178)}, // stereo link, channels 7+8 of the group
    {102, 156, 183,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "0"), Links(179, 72, 131, 72, 131, 149, 156, 169, 176)}, // pan, channel 3 of the group, linked position "0"
    {103, 216, 243,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "1"), Links(179, 73, 131, 73, 131, 150, 156, 170, 176)}, // pan, channel 4 of the group, linked position "1"
    {104, 276, 303,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "0"), Links(179, 74, 132, 74, 132, 151, 157, 171, 177)}, // pan, channel 5 of the group, linked position "0"
    {105, 336, 363,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "1"), Links(179, 75, 132, 75, 132, 152, 157, 172, 177)}, // pan, channel 6 of the group, linked position "1"
    {106, 396, 423,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "0"), Links(179, 76, 133, 76, 133, 153, 158, 173, 178)}, // pan, channel 7 of the group, linked position "0"
    {107, 456, 483,  25,  50, "cvKnob4",              92, 0, LAYOUT_PLUS(LAYOUT_K4, "1"), Links(179, 77, 133, 77, 133, 154, 158, 174, 178)}, // pan, channel 8 of the group, linked position "1"
    {108, 151, 166, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(179, 80, 80, 90, 98)}, // solo, channel 3 of the group
    {109, 211, 226, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(179, 81, 81, 91, 99)}, // solo, channel 4 of the group
    {110, 271, 286, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(179, 82, 82, 92, 100)}, // solo, channel 5 of the group
    {111, 331, 346, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(179, 83, 83, 93, 101)}, // solo, channel 6 of the group
    {112, 391, 406, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(179, 84, 84, 94, 102)}, // solo, channel 7 of the group
    {113, 451, 466, 199, 214, "cvInputButton",        92, 0, LAYOUT_S, Links(179, 85, 85, 95, 103)}, // solo, channel 8 of the group
    {114, 166, 181, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(179, 106, 106, 116, 124)}, // mute, channel 3 of the group
    {115, 226, 241, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(179, 107, 107, 117, 125)}, // mute, channel 4 of the group
    {116, 286, 301, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(179, 108, 108, 118, 126)}, // mute, channel 5 of the group
    {117, 346, 361, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(179, 109, 109, 119, 127)}, // mute, channel 6 of the group
    {118, 406, 421, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(179, 110, 110, 120, 128)}, // mute, channel 7 of the group
    {119, 466, 481, 199, 214, "cvInputButton",        92, 0, LAYOUT_M, Links(179, 111, 111, 121, 129)}, // mute, channel 8 of the group
};
static_assert(g_NormalLayoutTable[kNormalLayoutCount - 1].className[0] != '\0', "a record is missing");
