// Test support for the sliders, selector LEDs and lock display: their registration, a recording observer
// that shares one log with the host, and a panel over the real parameter table.
#pragma once

#include "ZEL/View.h"
#include "controls/cvExtLed.h"
#include "controls/cvHSlider.h"
#include "controls/cvLockDisplay.h"
#include "controls/cvRateLed.h"
#include "controls/cvVSlider.h"
#include "controls/cvRegistry.h"
#include "cvSkinTestFakes.h"
#include "model/Plugin.h"

#include <memory>
#include <string>
#include <vector>

namespace cvsliders {

// The registry takes the first registration of a name, so registering the same creators again is harmless.
inline void RegisterClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterCorvaneControls();
    View::RegisterClass("cvHSlider", cvHSlider::Create);
    View::RegisterClass("cvVSlider", cvVSlider::Create);
    View::RegisterClass("cvVSlider2", cvVSlider2::Create);
    View::RegisterClass("cvExtLed", cvExtLed::Create);
    View::RegisterClass("cvExtLed2", cvExtLed2::Create);
    View::RegisterClass("cvRateLed", cvRateLed::Create);
    View::RegisterClass("cvLockDisplay", cvLockDisplay::Create);
}

// A panel whose plugin tells a logging host and a logging observer of every change.
class LoggedPanel {
public:
    LoggedPanel(int32_t width, int32_t height, std::vector<LayoutRecord> records)
    {
        RegisterClasses();
        mPanel = std::make_unique<cvtest::Panel>(width, height, std::move(records));
        mPanel->mPlugin.SetHost(&mHost);
        mPanel->mPlugin.AddObserver(&mObserver);
    }
    ~LoggedPanel() { mPanel->mPlugin.RemoveObserver(&mObserver); }

    cvtest::Panel& operator*() { return *mPanel; }
    cvtest::Panel* operator->() { return mPanel.get(); }
    // Forgets what was written so far.
    void Clear() { mLog.clear(); }
    const std::vector<std::string>& Writes() const { return mLog; }

private:
    class Host : public PPluginInterface {
    public:
        explicit Host(std::vector<std::string>& log) : mLog(log) {}
        float GetSampleRate() override { return 48000.0f; }
        void ParameterChanged(int index) override { mLog.push_back("host:" + std::to_string(index)); }
        std::vector<std::string>& mLog;
    };
    class Observer : public Plugin::ParameterObserver {
    public:
        explicit Observer(std::vector<std::string>& log) : mLog(log) {}
        void ParameterChanged(int index) override { mLog.push_back("obs:" + std::to_string(index)); }
        std::vector<std::string>& mLog;
    };

    std::vector<std::string> mLog;
    Host mHost{mLog};
    Observer mObserver{mLog};
    std::unique_ptr<cvtest::Panel> mPanel;
};

} // namespace cvsliders
