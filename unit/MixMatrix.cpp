/*
 * Runs one unit's mixer, one pass per Update: read the unit's knob, dim and mute, fold them into
 * the parameters, compute gains and output words, queue what changed and stream the queue in short
 * lists. Each computed value has a "sent" twin with what was last queued; a sentinel there, set by
 * Init or after a failed send, forces the value out again. The plugin is read and written only
 * while this mixer is the current one. Otherwise the pass works from the strip settings stored
 * earlier.
 */
#include "unit/MixMatrix.h"

#include "model/Parameter.h"
#include "model/Plugin.h"
#include "unit/DebugLog.h"
#include "unit/kvAVC.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr float kOnThreshold = 0.1f;
// Computed gains run from 0 to 32767, so -1 differs from each of them and forces a send.
constexpr float kNeverSentGain = -1.0f;
// An output word uses bits 0-6, 24 and 26-28 at most, so all ones cannot be a computed one.
constexpr uint32_t kNeverSentWord = 0xFFFFFFFF;
constexpr uint32_t kReadRequestValue = 0xFFFFFFFF;
constexpr float kKnobFullScale = 255.0f;
constexpr uint32_t kMaxAttenuation = 127;
constexpr float kAttenuationSteps = 127.0f;
constexpr double kLevelExponent = 0.125;
// Every input gain, every source gain, the four words and the link word.
constexpr size_t kMaxQueuedValues = COEFF_MIX_GAIN_COUNT + COEFF_SOURCE_GAIN_COUNT + COEFF_OUTPUT_CONTROL_COUNT + 1;

MixMatrix::CurrentMixerHook g_CurrentMixerHook;

bool IsOn(float normalised)
{
    // Exactly 0.1 is off, and so is NaN, since the comparison is then false.
    return normalised > kOnThreshold;
}

float OnValue(bool on)
{
    return on ? 1.0f : 0.0f;
}

// A share of a crossfade: full up to the centre, then linearly down to 0 at the far end.
float Share(float towards)
{
    // 0.25 gives 0.5, while 0.5 and 0.8 both give 1, so at the centre both sides of a crossfade
    // are at full gain.
    return towards < 0.5f ? 2.0f * towards : 1.0f;
}

uint32_t TruncatedGain(float gain)
{
    // The fraction is cut, not rounded: 16383.5 goes out as 16383.
    return static_cast<uint32_t>(static_cast<int32_t>(gain));
}

} // namespace

void MixMatrix::SetCurrentMixerHook(CurrentMixerHook hook)
{
    g_CurrentMixerHook = std::move(hook);
}

MixMatrix::MixMatrix(kvAVC* avc) : mAVC(avc)
{
    // Reserved once for a full pass; the clear() calls between passes keep the capacity.
    mPending.reserve(kMaxQueuedValues);
    Init();
}

MixMatrix::~MixMatrix() = default;

void MixMatrix::Update(Plugin* plugin)
{
    if (!plugin)
        return;
    ReadHWControls();
    // SyncHWControls must run before the two steps that read the plugin, so that a turned knob or
    // pressed button reaches the outputs in this same pass.
    if (g_CurrentMixerHook && g_CurrentMixerHook() == this) {
        SyncHWControls(plugin);
        CalcMixGains(plugin);
        ReadOutputSettings(plugin);
        QueueMixChanges();
    }
    // Runs for a mixer that is not current too, so an output word whose send failed is queued
    // again. A gain whose send failed waits until the mixer is current, because QueueMixChanges
    // runs only in the branch above.
    CalcOutputWords();
    QueueOutputChanges();
    StreamAVC();
}

void MixMatrix::Reset()
{
    // The stored strip settings, the knob reading and mValid survive, so the next pass can rebuild
    // the output words even if this mixer is not current.
    Init();
}

float MixMatrix::Clamp01(float normalised)
{
    if (!(normalised > 0.0f))
        return 0.0f;   // NaN included
    return normalised < 1.0f ? normalised : 1.0f;
}

void MixMatrix::InputGains(float level, float pan, float mute, float gains[2])
{
    const float l = Clamp01(level);
    const float p = Clamp01(pan);
    const float open = 1.0f - Clamp01(mute);
    // Level 1, pan 0.25 and mute 0 give left Share(0.75) = 1, so 32767, and right Share(0.25) =
    // 0.5, so 16383.5. Mute is a factor, not a switch: 0.5 halves both gains.
    const float leftLaw = Share(1.0f - p);
    const float rightLaw = Share(p);
    gains[0] = leftLaw * l * kFullGain * open;
    gains[1] = rightLaw * l * kFullGain * open;
}

void MixMatrix::SourceGains(float balance, bool hasSelector, bool selectorOn, float gains[kMaxSourcesPerPair])
{
    const float b = Clamp01(balance);
    // Balance 0.75 gives playback 32767 and input 16383.5. With the selector on, the three gains
    // are 0, 32767 and 16383.5.
    const float playback = Share(b) * kFullGain;
    const float input = Share(1.0f - b) * kFullGain;
    if (!hasSelector) {
        gains[0] = playback;
        gains[1] = input;
        return;
    }
    gains[0] = selectorOn ? 0.0f : playback;
    gains[1] = selectorOn ? playback : 0.0f;
    gains[2] = input;
}

uint32_t MixMatrix::Attenuation(float level)
{
    // The eighth root spreads low levels over many steps. Level 0.5 gives 0.917, times 127 is
    // 116.46, cut to 116, so the attenuation is 11. Level 0 gives 127 and level 1 gives 0.
    const float s = static_cast<float>(std::pow(static_cast<double>(Clamp01(level)), kLevelExponent));
    const uint32_t t = static_cast<uint32_t>(s * kAttenuationSteps);
    return (kMaxAttenuation - t) & kWordAttenuationMask;
}

uint32_t MixMatrix::OutputWord(float level, bool mute, bool hardwareControl, bool pad, bool dim)
{
    // The flags lie above the attenuation bits, so a muted strip still carries its level. Level
    // 0.5 with mute and hardware control gives 0x0500000B.
    uint32_t word = Attenuation(level);
    if (mute)
        word |= kWordMute;
    if (hardwareControl)
        word |= kWordHardwareControl;
    if (pad)
        word |= kWordPad;
    if (dim)
        word |= kWordDim;
    return word;
}

void MixMatrix::Init()
{
    // The computed values start at 0 and their twins at a sentinel, so a value that stays 0 is
    // still sent once.
    for (auto& channel : mInputGain)
        std::fill(std::begin(channel), std::end(channel), 0.0f);
    for (auto& channel : mInputGainSent)
        std::fill(std::begin(channel), std::end(channel), kNeverSentGain);
    for (auto& pair : mOutputSource)
        std::fill(std::begin(pair), std::end(pair), 0.0f);
    for (auto& pair : mOutputSourceSent)
        std::fill(std::begin(pair), std::end(pair), kNeverSentGain);
    std::fill(std::begin(mOutputWord), std::end(mOutputWord), 0u);
    std::fill(std::begin(mOutputWordSent), std::end(mOutputWordSent), kNeverSentWord);
    mLinkWord = 0;
    mLinkWordSent = kNeverSentWord;
    mPending.clear();
}

void MixMatrix::ReadHWControls()
{
    CoeffValue request[3] = {
        {COEFF_VOLUME_KNOB, kReadRequestValue},
        {COEFF_DIM, kReadRequestValue},
        {COEFF_MUTE, kReadRequestValue},
    };
    // On failure the previous knob, dim and mute stay in force, so a lost read does not look like
    // a released button.
    if (!mAVC || mAVC->GetValues(request, 3) != 0) {
        DebugLog::Print("GetValues() failed in MixMatrix::ReadHWControls()\n");
        return;
    }
    // A masked reading of 51 becomes 0.2.
    mKnob = static_cast<float>(request[0].value & UnitRegisters::kKnobMask) / kKnobFullScale;
    mHwDim = request[1].value != 0;
    mHwMute = request[2].value != 0;
}

void MixMatrix::SyncHWControls(Plugin* plugin)
{
    // Read first, because follow() below uses it to choose between one strip and all four.
    mLink = IsOn(plugin->GetParameter(kParamLinkOutputs));

    // Negative until the first successful read, so an unread knob cannot pull the levels down.
    if (mKnob >= 0.0f) {
        for (int k = 0; k < kMixStripCount; ++k) {
            // A NaN level compares unequal and is replaced by the knob.
            if (IsOn(plugin->GetParameter(kParamFirstHardwareControl + k))
                && plugin->GetParameter(kParamFirstOutputLevel + k) != mKnob)
                plugin->SetParameter(kParamFirstOutputLevel + k, mKnob);
        }
    }

    // The host hears of these so that the application runs its dim, solo and mute logic on them.
    auto follow = [&](int first, bool pressed) {
        // Only the first strip is compared with the unit. Once they agree nothing is written, so a
        // held button does not notify the host on every pass.
        if (pressed == IsOn(plugin->GetParameter(first)))
            return;
        const int last = mLink ? first + kMixStripCount - 1 : first;
        for (int index = first; index <= last; ++index) {
            if (Parameter* parameter = plugin->GetParameterObject(index))
                parameter->SetNormalized(OnValue(pressed));
            plugin->ParameterChanged(index, true);
        }
    };
    follow(kParamFirstDim, mHwDim);
    follow(kParamFirstMute, mHwMute);
}

void MixMatrix::CalcMixGains(Plugin* plugin)
{
    for (int c = 0; c < kMixInputChannelCount; ++c) {
        const MixInputChannel& channel = kMixInputChannels[c];
        InputGains(plugin->GetParameter(channel.level), plugin->GetParameter(channel.pan),
                   plugin->GetParameter(channel.mute), mInputGain[c]);
    }
    for (int p = 0; p < kMixOutputPairCount; ++p) {
        const MixOutputPair& pair = kMixOutputPairs[p];
        // kNoSelector is not a parameter index; the && below keeps it from being looked up.
        const bool hasSelector = pair.selector != kNoSelector;
        SourceGains(plugin->GetParameter(pair.balance), hasSelector,
                    hasSelector && IsOn(plugin->GetParameter(pair.selector)), mOutputSource[p]);
    }
}

void MixMatrix::ReadOutputSettings(Plugin* plugin)
{
    for (int k = 0; k < kMixStripCount; ++k) {
        // Kept in members, so that CalcOutputWords can work without a plugin on later passes.
        mLevel[k] = Clamp01(plugin->GetParameter(kParamFirstOutputLevel + k));
        mMute[k] = OnValue(IsOn(plugin->GetParameter(kParamFirstMute + k)));
        mDim[k] = OnValue(IsOn(plugin->GetParameter(kParamFirstDim + k)));
        mHwControl[k] = OnValue(IsOn(plugin->GetParameter(kParamFirstHardwareControl + k)));
        mPad[k] = OnValue(IsOn(plugin->GetParameter(kParamFirstPad + k)));
    }
    mValid = true;
}

void MixMatrix::QueueMixChanges()
{
    mPending.clear();
    for (int c = 0; c < kMixInputChannelCount; ++c) {
        for (int j = 0; j < 2; ++j) {
            // The untruncated gains are compared, so a move from 1000.2 to 1000.7 is sent although
            // both go out as 1000.
            const float gain = mInputGain[c][j];
            if (gain != mInputGainSent[c][j]) {
                // Channel 3 right is coefficient 7. The twin is updated on queueing, not on
                // success; StreamAVC undoes that if the send fails.
                mPending.push_back({static_cast<uint32_t>(2 * c + j), TruncatedGain(gain)});
                mInputGainSent[c][j] = gain;
            }
        }
    }
    for (int p = 0; p < kMixOutputPairCount; ++p) {
        const MixOutputPair& pair = kMixOutputPairs[p];
        // For outputs 3+4, base 56 and count 3, source 1 goes to coefficients 57 and 60. Both
        // outputs get the same gain, so one twin serves both.
        for (uint32_t k = 0; k < pair.count; ++k) {
            const float gain = mOutputSource[p][k];
            if (gain != mOutputSourceSent[p][k]) {
                mPending.push_back({pair.base + k, TruncatedGain(gain)});
                mPending.push_back({pair.base + pair.count + k, TruncatedGain(gain)});
                mOutputSourceSent[p][k] = gain;
            }
        }
    }
}

void MixMatrix::CalcOutputWords()
{
    // Until ReadOutputSettings has run, the level arrays hold only their initial zeros, so no
    // words are built from them.
    if (!mValid)
        return;
    for (int k = 0; k < kMixStripCount; ++k)
        mOutputWord[k] = OutputWord(mLevel[k], mMute[k] != 0.0f, mHwControl[k] != 0.0f, mPad[k] != 0.0f,
                                    mDim[k] != 0.0f);
    mLinkWord = LinkWord(mLink);
}

void MixMatrix::QueueOutputChanges()
{
    for (int k = 0; k < kMixStripCount; ++k) {
        // Appends to the gains already queued, so this step must follow QueueMixChanges, which
        // empties the queue first.
        if (mOutputWord[k] != mOutputWordSent[k]) {
            mPending.push_back({COEFF_OUTPUT_CONTROL + k, mOutputWord[k]});
            mOutputWordSent[k] = mOutputWord[k];
        }
    }
    if (mLinkWord != mLinkWordSent) {
        mPending.push_back({COEFF_OUTPUT_LINK, mLinkWord});
        mLinkWordSent = mLinkWord;
    }
}

void MixMatrix::StreamAVC()
{
    const size_t total = mPending.size();
    // 30 values go out as lists of 14, 14 and 2. A failed list does not hold back the ones after
    // it.
    for (size_t start = 0; start < total; start += kMaxListSize) {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(total - start, kMaxListSize));
        CoeffValue* list = mPending.data() + start;
        if (!mAVC || mAVC->SetValues(list, count) != 0) {
            DebugLog::Print("SetValues() failed in MixMatrix::StreamAVC()\n");
            // The unit may not hold these values: send them again next pass.
            for (uint32_t i = 0; i < count; ++i)
                ForgetSent(list[i].id);
        }
    }
    // Failed values are dropped as well: the retry goes through the twins, so the next attempt
    // carries the value current by then.
    mPending.clear();
}

void MixMatrix::ForgetSent(uint32_t id)
{
    // Undoes the numbering of QueueMixChanges: 7 is channel 3, right.
    if (id < COEFF_SOURCE_GAIN) {
        mInputGainSent[id / 2][id % 2] = kNeverSentGain;
        return;
    }
    for (int p = 0; p < kMixOutputPairCount; ++p) {
        const MixOutputPair& pair = kMixOutputPairs[p];
        if (id >= pair.base && id < pair.base + 2 * pair.count) {
            // With base 56 and count 3, 60 gives (60 - 56) % 3 = 1. A failure of either copy
            // therefore resends both.
            mOutputSourceSent[p][(id - pair.base) % pair.count] = kNeverSentGain;
            return;
        }
    }
    if (id >= COEFF_OUTPUT_CONTROL && id < COEFF_OUTPUT_CONTROL + kMixStripCount)
        mOutputWordSent[id - COEFF_OUTPUT_CONTROL] = kNeverSentWord;
    else if (id == COEFF_OUTPUT_LINK)
        mLinkWordSent = kNeverSentWord;
}
