// Test support for the sliders, selector LEDs and lock display: a panel over the real parameter table whose
// host and observer share one log of writes.
#pragma once

#include "cvSkinTestFakes.h"
#include "model/Plugin.h"

#include <memory>
#include <string>
#include <vector>

namespace cvsliders {

// A panel whose plugin tells a logging host and a logging observer of every change.
class LoggedPanel {
public:
    LoggedPanel(int32_t width, int32_t height, std::vector<LayoutRecord> records)
    {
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
