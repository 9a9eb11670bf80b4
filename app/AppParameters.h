// The parameters the control panel's logic reads and writes, by name; the first of each run and the run
// lengths name the groups it walks.
#pragma once
#include "model/ParameterIds.h"

namespace AppParam {

using namespace Param;

constexpr int kFirstSolo = Param::kSoloOutputs12;
constexpr int kFirstMute = Param::kMuteOutputs12;
constexpr int kFirstInputLevel = Param::kInput1MixLevel;
constexpr int kFirstInputPan = Param::kInput1MixPan;
constexpr int kFirstSPDIFSolo = Param::kSPDIFInput1Solo;
constexpr int kFirstADAT1Solo = Param::kADAT1Input1Solo;
constexpr int kFirstADAT2Solo = Param::kADAT2Input1Solo;
constexpr int kFirstAnalogueLink = Param::kLinkInputs12;

constexpr int kSPDIFInputs = 2;
constexpr int kADATInputs = 8;
constexpr int kAnaloguePairs = 4;
// The stepped sample-rate parameter (1..6) keeps its code c as (c - 1) / 8.
constexpr float kSampleRateSteps = 8.0f;

} // namespace AppParam
