// What the AppController's files share: the unit manager, the switch conventions of normalised values
// and the solo bookkeeping.
#pragma once

#include "app/AppController.h"
#include "app/SoloMute.h"
#include "ZEL/PPlugIn.h"
#include "model/CorvanePlugin.h"

#include <array>
#include <cstdint>

namespace app_controller {

inline CorvaneHAL& Hal()
{
    return *CorvaneHAL::Instance();
}

inline float OnOff(bool on)
{
    return on ? 1.0f : 0.0f;
}

// A switch is on when not 0; a value that is not a number counts as on.
inline bool IsOn(float normalised)
{
    return normalised != 0.0f;
}

inline uint32_t SwitchWord(float normalised)
{
    return IsOn(normalised) ? 1u : 0u;
}

} // namespace app_controller

// Whether each solo was on, as the observers last heard: the handler is told of a change before the
// observers, so a report can tell a solo that really went off from one that was off already.
class AppController::SoloWatch final : public Plugin::ParameterObserver {
public:
    explicit SoloWatch(Plugin& plugin) : mPlugin(&plugin)
    {
        for (int index = 0; index < static_cast<int>(mOn.size()); ++index)
            mOn[static_cast<size_t>(index)] = IsSolo(index) && app_controller::IsOn(plugin.GetParameter(index));
    }
    bool WasOn(int index) const { return IsSolo(index) && mOn[static_cast<size_t>(index)]; }

    void ParameterChanged(int index) override
    {
        if (IsSolo(index))
            mOn[static_cast<size_t>(index)] = app_controller::IsOn(mPlugin->GetParameter(index));
    }

private:
    static bool IsSolo(int index)
    {
        int member = 0;
        bool isSolo = false;
        return index >= 0 && index < kWatched && SoloMute::Find(index, &member, &isSolo) && isSolo;
    }

    static constexpr int kWatched = kInputSoloGroup.firstSolo + kInputSoloGroup.count;
    Plugin* mPlugin = nullptr;   // not owned
    std::array<bool, kWatched> mOn{};
};

// The solo logic's view of the controller: the facade, the unit's mute button and the handler.
class AppController::SoloTarget final : public SoloMuteTarget {
public:
    SoloTarget(PPlugIn& facade, AppController& host) : mFacade(facade), mHost(host) {}

    float GetParameter(int index) override { return mFacade.GetParameter(index); }
    void SetParameter(int index, float normalised) override { mFacade.SetParameter(index, normalised); }
    void SetUnitMute(bool on) override { app_controller::Hal().SetMute(on); }
    void Redispatch(int index, bool wasOn) override { mHost.SoloChanged(index, wasOn); }

private:
    PPlugIn& mFacade;
    AppController& mHost;
};
