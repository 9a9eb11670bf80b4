/*
 * Drives a plugin GUI over a memory window and records what happens to its parameters. Host and
 * observer append to one shared log, so a test can check the order between them as well as the
 * writes. Mouse helpers set the window's state and then deliver the event; tracking advances only
 * in Poll, and pixels are read from what the last Paint left in the window.
 */
#include "cvButtonFixture.h"

#include "controls/cvRegistry.h"

namespace cvtest {

void RegisterButtonClasses()
{
    RegisterCorvaneControls();
}

void ResetButtonArchive()
{
    ResetArchive();
    AddPlaceBackground(kBackground, kWindowWidth, kWindowHeight);
}

void Host::ParameterChanged(int index)
{
    mLog.push_back("host:" + std::to_string(index));
    // Logged before the hook runs, so entries caused by the hook follow the one that triggered it.
    if (mOnChange)
        mOnChange(index);
}

void Observer::ParameterChanged(int index)
{
    mLog.push_back("obs:" + std::to_string(index));
}

// Host and observer are connected before the port is set, because setting it announces the
// parameters and controls may already write then.
Rig::Rig(const LayoutRecord* table, int count)
{
    RegisterButtonClasses();
    plugin.SetHost(&host);
    gui = std::make_unique<PluginGUI>(&plugin, table, count);
    plugin.AddObserver(&observer);
    gui->SetPort(&port);
}

// Detaching the port can still cause writes, so it happens first, while the plugin, host, observer
// and log are alive.
Rig::~Rig()
{
    gui->SetPort(nullptr);
    plugin.RemoveObserver(&observer);
    gui.reset();
}

void Rig::Press(int32_t x, int32_t y)
{
    window.SetMouse(x, y);
    window.SetButton(true);
    gui->MouseButton(x, y, 0, true);
}

void Rig::Release(int32_t x, int32_t y)
{
    window.SetMouse(x, y);
    window.SetButton(false);
    gui->MouseButton(x, y, 0, false);
}

void Rig::DoubleClickEvent(int32_t x, int32_t y)
{
    // The toolkit's double-click event is one more press while the button is down.
    window.SetMouse(x, y);
    window.SetButton(true);
    gui->MouseButton(x, y, 0, true);
}

void Rig::Poll()
{
    gui->TrackMouse();
}

void Rig::Click(int32_t x, int32_t y)
{
    Press(x, y);
    Poll();
    Release(x, y);
    Poll();
}

void Rig::DoubleClick(int32_t x, int32_t y)
{
    Click(x, y);
    Press(x, y);
    DoubleClickEvent(x, y);
    Poll();
    Release(x, y);
    Poll();
}

// The modifier counts at the press. No release event is sent; a later Poll finds the button up.
void Rig::OptionClick(int32_t x, int32_t y)
{
    window.SetModifiers(true, false, false);
    Press(x, y);
    window.SetModifiers(false, false, false);
    window.SetButton(false);
}

void Rig::Paint()
{
    gui->Paint();
}

uint32_t Rig::Pixel(int32_t x, int32_t y)
{
    return window.Surface().GetPixel(x, y) & 0xFFFFFFu;
}

void Rig::Set(int index, float normalised)
{
    plugin.SetParameter(index, normalised);
}

void Rig::SetReal(int index, float real)
{
    plugin.SetParameterReal(index, real);
}

float Rig::Value(int index)
{
    return plugin.GetParameter(index);
}

float Rig::Real(int index)
{
    return plugin.GetParameterReal(index);
}

std::vector<std::string> Rig::HostWrites() const
{
    std::vector<std::string> writes;
    for (const std::string& entry : log) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (entry.rfind("host:", 0) == 0)
            writes.push_back(entry);
    }
    return writes;
}

} // namespace cvtest
