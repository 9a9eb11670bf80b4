#include "cvButtonFixture.h"

#include "controls/cvButton.h"
#include "controls/cvButton3.h"
#include "controls/cvFXLed.h"
#include "controls/cvInputButton.h"
#include "controls/cvInputMixTabButton.h"
#include "controls/cvIsXLButton.h"
#include "controls/cvLinkButton.h"
#include "controls/cvLogoButton.h"
#include "controls/cvPushButton.h"
#include "controls/cvSyncButton.h"
#include "controls/cvTextButton.h"

#include "ZEL/Bitmap.h"
#include "ZEL/BmpWriter.h"
#include "ZEL/ResourceFile.h"

namespace cvtest {

namespace {

void AddEntry(const char* name, const Bitmap& bitmap)
{
    const std::vector<uint8_t> bytes = EncodeBmp24(bitmap);
    g_Resources.Add(new ResourceEntry(name, static_cast<uint32_t>(bytes.size()), bytes.data(), 0));
}

} // namespace

void RegisterButtonClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterGenericControls();
    View::RegisterClass("cvTextButton", cvTextButton::Create);
    View::RegisterClass("cvSyncButton", cvSyncButton::Create);
    View::RegisterClass("cvIsXLButton", cvIsXLButton::Create);
    View::RegisterClass("cvButton", cvButton::Create);
    View::RegisterClass("cvButton3", cvButton3::Create);
    View::RegisterClass("cvPushButton", cvPushButton::Create);
    View::RegisterClass("cvLogoButton", cvLogoButton::Create);
    View::RegisterClass("cvFXLed", cvFXLed::Create);
    View::RegisterClass("cvADATButton", cvADATButton::Create);
    View::RegisterClass("cvInputButton", cvInputButton::Create);
    View::RegisterClass("cvInputMixTabButton", cvInputMixTabButton::Create);
    View::RegisterClass("cvLinkButton", cvLinkButton::Create);
}

uint32_t PatternColour(int32_t x, int32_t y)
{
    return (static_cast<uint32_t>(x) * 4u) << 16 | (static_cast<uint32_t>(y) * 4u) << 8 | 0x11u;
}

void AddSolid(const char* name, int32_t width, int32_t height, uint32_t colour)
{
    Bitmap bitmap(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, colour);
    AddEntry(name, bitmap);
}

void ResetArchive()
{
    g_Resources.LoadFromMemory(nullptr, 0);
    Bitmap background(kWindowWidth, kWindowHeight);
    for (int32_t y = 0; y < kWindowHeight; ++y)
        for (int32_t x = 0; x < kWindowWidth; ++x)
            background.SetPixel(x, y, PatternColour(x, y));
    AddEntry(kBackground, background);
}

void Host::ParameterChanged(int index)
{
    mLog.push_back("host:" + std::to_string(index));
    if (mOnChange)
        mOnChange(index);
}

void Observer::ParameterChanged(int index)
{
    mLog.push_back("obs:" + std::to_string(index));
}

Rig::Rig(const LayoutRecord* table, int count)
{
    RegisterButtonClasses();
    plugin.SetHost(&host);
    gui = std::make_unique<PluginGUI>(&plugin, table, count);
    plugin.AddObserver(&observer);
    gui->SetPort(&port);
}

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
        if (entry.rfind("host:", 0) == 0)
            writes.push_back(entry);
    }
    return writes;
}

} // namespace cvtest
