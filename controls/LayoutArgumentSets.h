// The argument texts that the layout tables share, as string literals joined at compile time.
//
// Pieces are joined with one line feed between neighbours and nothing after the last. A table file
// defines LAYOUT_BG (its background bitmap) and LAYOUT_SYNC_LIT (the lit art of its sync LEDs) before it
// uses these.
#pragma once

#define LAYOUT_NONE ""
#define LAYOUT_PLUS(set, piece) set "\n" piece

#define LAYOUT_C LAYOUT_BG
#define LAYOUT_C2 LAYOUT_BG "\n" ""
#define LAYOUT_V(image) image "\n" LAYOUT_BG
#define LAYOUT_BUTTON(art, mask) art "\n" mask "\n" LAYOUT_BG

#define LAYOUT_A LAYOUT_BUTTON("Enable.bmp", "ButtonLitMask.bmp")
#define LAYOUT_P1 LAYOUT_BUTTON("PushSingle.bmp", "ButtonLitMask.bmp")
#define LAYOUT_P2 LAYOUT_BUTTON("PushDouble1.bmp", "ButtonLitMask.bmp")
#define LAYOUT_P3 LAYOUT_BUTTON("PushDouble2.bmp", "ButtonLitMask.bmp")
#define LAYOUT_P4 LAYOUT_BUTTON("PushSwitch.bmp", "ButtonLitMask.bmp")
#define LAYOUT_U1 LAYOUT_BUTTON("UnitSwitch.bmp", "Rubbish.bmp")
#define LAYOUT_U2 LAYOUT_BUTTON("UnitID.bmp", "Rubbish.bmp")
#define LAYOUT_M LAYOUT_BUTTON("Mute.bmp", "ButtonLitMask.bmp")
#define LAYOUT_S LAYOUT_BUTTON("Solo.bmp", "ButtonLitMask.bmp")
#define LAYOUT_D LAYOUT_BUTTON("Dim.bmp", "ButtonLitMask.bmp")
#define LAYOUT_AC LAYOUT_BUTTON("Active.bmp", "ButtonLitMask.bmp")
#define LAYOUT_H LAYOUT_BUTTON("Hw.bmp", "ButtonLitMask.bmp")

#define LAYOUT_K5 "KnobRotation.bmp\nKnobMask.bmp\nKnobTrackRotation.bmp\nKnobTrackMask.bmp\n" LAYOUT_BG
#define LAYOUT_K4 "KnobRotation.bmp\nKnobMask.bmp\nKnobTrackRotation2.bmp\nKnobTrackMask2.bmp\n" LAYOUT_BG
#define LAYOUT_F "FaderHandle.bmp\nFaderHandleMask.bmp\nFaderTrayMask.bmp\n" LAYOUT_BG
#define LAYOUT_X "XFaderHandle.bmp\nXFaderHandleMask.bmp\nXFaderTrayMask.bmp\n" LAYOUT_BG
#define LAYOUT_L "selled1.bmp\nselled2.bmp\nselled1Mask.bmp\nselled2Mask.bmp\n" LAYOUT_BG
#define LAYOUT_R "SampleRateLed.bmp\nGrayLed.bmp\n" LAYOUT_BG "\nSampleRateLedMask.bmp"
#define LAYOUT_E "SampleRateLed.bmp\nLEDCover.bmp\nLEDMask.bmp\n" LAYOUT_BG "\nSampleRateLedMask.bmp"
#define LAYOUT_G(cover, index) \
    LAYOUT_SYNC_LIT "\n" cover "\nSyncLabelMask.bmp\n" LAYOUT_BG "\nSampleRateLedMask.bmp\nCurrentSyncLed.bmp\n" index
#define LAYOUT_I(cover) "Enable.bmp\nButtonLitMask.bmp\n" LAYOUT_BG "\n" cover "\nSLButtonMask.bmp"
#define LAYOUT_J(cover, mask) "Enable.bmp\nButtonLitMask.bmp\n" LAYOUT_BG "\n" cover "\n" mask
// The compact tables' ADAT lamps carry a sixth piece that the lamp class does not read.
#define LAYOUT_J6(cover, mask, extra) LAYOUT_PLUS(LAYOUT_J(cover, mask), extra)
#define LAYOUT_W(on, off, tab) on "\n" off "\n" LAYOUT_BG "\n" tab "\n" ""
#define LAYOUT_T "font.bmp\nFontMask.bmp\n" LAYOUT_BG "\nJUSTIFY_LEFT\ndummy text"
#define LAYOUT_Y "FaderCover.bmp\nFaderMask.bmp\n" LAYOUT_BG
