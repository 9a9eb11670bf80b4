// The mixer engine of one unit: turns the parameter model into coefficient values and sends the changes.
#pragma once
#include "protocol/Registers.h"
#include "unit/CoeffValue.h"
#include "unit/MixMatrixTables.h"

#include <cstdint>
#include <functional>
#include <vector>

class kvAVC;
class Plugin;

class MixMatrix {
public:
    // Answers which unit's mixer is the current one, or null. The unit manager installs it once;
    // without one no mixer is current. Main thread only.
    using CurrentMixerHook = std::function<MixMatrix*()>;
    static void SetCurrentMixerHook(CurrentMixerHook hook);

    explicit MixMatrix(kvAVC* avc);   // avc: not owned
    virtual ~MixMatrix();
    MixMatrix(const MixMatrix&) = delete;
    MixMatrix& operator=(const MixMatrix&) = delete;

    // One update pass; a null plugin does nothing. Parameter writes made here tell the plugin's
    // host and observers synchronously.
    void Update(Plugin* plugin);
    // Marks every coefficient as never sent, so the next pass sends everything it computes.
    void Reset();

    static constexpr uint32_t kMaxListSize = 14;
    static constexpr float kFullGain = 32767.0f;
    static constexpr uint32_t kWordMute = 0x01000000;
    static constexpr uint32_t kWordHardwareControl = 0x04000000;
    static constexpr uint32_t kWordPad = 0x08000000;
    static constexpr uint32_t kWordDim = 0x10000000;
    static constexpr uint32_t kWordAttenuationMask = 0x7F;

    // The arithmetic, single precision. Every normalised input is first brought into 0..1 (NaN to 0):
    // parameters store what they are given and mix files hold raw floats.
    static float Clamp01(float normalised);
    // Left and right gains, 0 .. 32767, of one input channel.
    static void InputGains(float level, float pan, float mute, float gains[2]);
    // Source gains of a pair: a pair without selector fills [0] playback and [1] input and leaves [2];
    // one with a selector puts playback in [0] (off) or [1] (on) and input in [2].
    static void SourceGains(float balance, bool hasSelector, bool selectorOn, float gains[kMaxSourcesPerPair]);
    // 0 (loudest) .. 127 for an output level.
    static uint32_t Attenuation(float level);
    static uint32_t OutputWord(float level, bool mute, bool hardwareControl, bool pad, bool dim);
    static uint32_t LinkWord(bool linked)
    {
        return linked ? UnitRegisters::kLinkWordLinked : UnitRegisters::kLinkWordUnlinked;
    }

private:
    void Init();
    void ReadHWControls();
    void SyncHWControls(Plugin* plugin);
    void CalcMixGains(Plugin* plugin);
    void ReadOutputSettings(Plugin* plugin);
    void QueueMixChanges();
    void CalcOutputWords();
    void QueueOutputChanges();
    void StreamAVC();
    // Makes the value of coefficient `id` count as never sent, so the next pass queues it again.
    void ForgetSent(uint32_t id);

    float mInputGain[kMixInputChannelCount][2] = {};
    float mInputGainSent[kMixInputChannelCount][2] = {};
    float mOutputSource[kMixOutputPairCount][kMaxSourcesPerPair] = {};
    float mOutputSourceSent[kMixOutputPairCount][kMaxSourcesPerPair] = {};
    uint32_t mOutputWord[kMixStripCount] = {};
    uint32_t mOutputWordSent[kMixStripCount] = {};
    uint32_t mLinkWord = 0;
    uint32_t mLinkWordSent = 0;
    float mKnob = -1.0f;   // -1: no reading yet
    bool mHwDim = false;
    bool mHwMute = false;
    bool mLink = false;
    float mLevel[kMixStripCount] = {};
    float mMute[kMixStripCount] = {};
    float mHwControl[kMixStripCount] = {};
    float mDim[kMixStripCount] = {};
    float mPad[kMixStripCount] = {};
    bool mValid = false;
    std::vector<CoeffValue> mPending;
    kvAVC* mAVC = nullptr;   // not owned
};
