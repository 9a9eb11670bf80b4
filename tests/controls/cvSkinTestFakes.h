// Test support for the skinned controls: a small in-memory archive, and a panel that builds a layout of
// a few records over the real parameter table, on a memory window, with a recording host.
#pragma once

#include "ZEL/Bitmap.h"
#include "ZEL/BmpWriter.h"
#include "ZEL/GUI.h"
#include "ZEL/LayoutRecord.h"
#include "ZEL/MemoryWindow.h"
#include "ZEL/PluginGUI.h"
#include "ZEL/ResourceFile.h"
#include "controls/cvRegistry.h"
#include "model/CorvanePlugin.h"
#include "model/PPluginInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cvtest {

inline void ResetArchive()
{
    g_Resources.LoadFromMemory(nullptr, 0);
}

inline void AddEntry(const char* name, const std::vector<uint8_t>& bytes)
{
    g_Resources.Add(new ResourceEntry(name, static_cast<uint32_t>(bytes.size()), bytes.data(), 0));
}

// An image whose pixel (x, y) is colour(x, y), as 0xRRGGBB.
inline void AddImage(const char* name, int32_t width, int32_t height, const std::function<uint32_t(int, int)>& colour)
{
    Bitmap bitmap(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, colour(x, y));
    AddEntry(name, EncodeBmp24(bitmap));
}

inline void AddSolid(const char* name, int32_t width, int32_t height, uint32_t colour)
{
    AddImage(name, width, height, [colour](int, int) { return colour; });
}

// A grey mask: 255 lets the art through whole, 0 keeps what lies under it.
inline void AddMask(const char* name, int32_t width, int32_t height, const std::function<int(int, int)>& level)
{
    Bitmap bitmap(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t l = static_cast<uint32_t>(level(x, y)) & 0xFFu;
            bitmap.SetPixel(x, y, (l << 16) | (l << 8) | l);
        }
    AddEntry(name, EncodeBmpGrey8(bitmap));
}

inline void AddFullMask(const char* name, int32_t width, int32_t height)
{
    AddMask(name, width, height, [](int, int) { return 255; });
}

// A background where every pixel tells its own place: red x, green y.
inline uint32_t Place(int x, int y)
{
    return (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) | 0x40u;
}

inline void AddPlaceBackground(const char* name, int32_t width, int32_t height)
{
    AddImage(name, width, height, Place);
}

inline uint32_t Rgb(const Bitmap& bitmap, int32_t x, int32_t y)
{
    return bitmap.GetPixel(x, y) & 0xFFFFFFu;
}

class RecordingHost : public PPluginInterface {
public:
    float GetSampleRate() override { return 48000.0f; }
    void ParameterChanged(int index) override { mChanges.push_back(index); }
    std::vector<int> mChanges;
};

// A link list made at run time, for tables that tests build from variables.
inline LayoutLinks LinkList(std::initializer_list<int32_t> indexes)
{
    LayoutLinks links;
    links.fill(kLayoutLinksEnd);
    size_t k = 0;
    for (int32_t index : indexes)
        links[k++] = index;
    return links;
}

inline LayoutRecord Record(int32_t id, Rect rect, const char* className, int32_t parent, const char* args,
                           LayoutLinks links)
{
    return LayoutRecord{id, rect.left, rect.right, rect.top, rect.bottom, className, parent, 0, args, links};
}

// Record 0 is a root "View" of the window's size; the caller's records follow from id 1.
class Panel {
public:
    // Over the real parameter table, or over `defs` when given.
    Panel(int32_t width, int32_t height, std::vector<LayoutRecord> records, const ParameterDef* defs = nullptr,
          int count = 0)
        : mOwnedPlugin(defs ? std::make_unique<Plugin>(defs, count) : std::make_unique<CorvanePlugin>()),
          mPlugin(*mOwnedPlugin), mWindow(width, height)
    {
        RegisterCorvaneControls();
        mRecords.push_back(Record(0, {0, width, 0, height}, "View", -1, "", Links()));
        for (LayoutRecord& record : records)
            mRecords.push_back(record);
        mPlugin.SetHost(&mHost);
        mGUI = std::make_unique<PluginGUI>(&mPlugin, mRecords.data(), static_cast<int>(mRecords.size()));
    }
    ~Panel()
    {
        if (mGUI)
            mGUI->SetPort(nullptr);
    }

    void Open() { mGUI->SetPort(&mPort); }
    void Paint() { mGUI->Paint(); }
    // A press at (x, y) with the button then held.
    void Press(int32_t x, int32_t y)
    {
        mWindow.SetMouse(x, y);
        mWindow.SetButton(true);
        mGUI->MouseButton(x, y, 0, true);
    }
    // The pointer moves with the button held; one pass of the tree's polling.
    void MoveTo(int32_t x, int32_t y)
    {
        mWindow.SetMouse(x, y);
        mGUI->TrackMouse();
    }
    void Release(int32_t x, int32_t y)
    {
        mWindow.SetMouse(x, y);
        mWindow.SetButton(false);
        mGUI->MouseButton(x, y, 0, false);
        mGUI->TrackMouse();
    }
    void Click(int32_t x, int32_t y)
    {
        Press(x, y);
        Release(x, y);
    }
    void SetShift(bool shift) { mWindow.SetModifiers(false, shift, false); }
    void SetOption(bool option) { mWindow.SetModifiers(option, false, false); }

    template <class T>
    T* As(int id) const
    {
        return dynamic_cast<T*>(mGUI->GetView(id));
    }
    uint32_t Pixel(int32_t x, int32_t y) { return Rgb(mWindow.Surface(), x, y); }

    std::unique_ptr<Plugin> mOwnedPlugin;
    Plugin& mPlugin;
    RecordingHost mHost;
    std::vector<LayoutRecord> mRecords;
    MemoryWindow mWindow;
    GUI mPort{&mWindow, &mWindow, &mWindow};
    std::unique_ptr<PluginGUI> mGUI;
};

} // namespace cvtest

namespace cvtest {

// Every probe's paint, in order: its view id.
inline std::vector<int>& PaintLog()
{
    static std::vector<int> log;
    return log;
}

// A view that paints its rectangle in one colour through the port (so offscreen drawing reaches it too),
// logs its paint, and counts the presses that reach it. Argument 0 is the colour as decimal text.
class Probe : public View {
public:
    Probe(const LayoutRecord* record, ViewOwner* owner) : View(record, owner) {}
    static View* Create(const LayoutRecord* record, ViewOwner* owner) { return new Probe(record, owner); }
    void Init(const char* const* argv, int argc) override
    {
        if (argc > 0)
            mColour = static_cast<uint32_t>(std::stoul(argv[0]));
        mPicture = std::make_unique<Bitmap>(GetWidth(), GetHeight());
        mPicture->Fill(0);
        for (int y = 0; y < GetHeight(); ++y)
            for (int x = 0; x < GetWidth(); ++x)
                mPicture->SetPixel(x, y, mColour);
    }
    void OnMouseButton(int32_t, int32_t, int, bool down, iGUI*) override { mPresses += down ? 1 : 0; }
    void Draw(iGUI* port) override
    {
        PaintLog().push_back(GetId());
        Rect rect;
        GetRect(&rect);
        port->DrawBitmap(mPicture.get(), rect, nullptr);
        View::Draw(port);
    }
    uint32_t mColour = 0;
    int mPresses = 0;
    std::unique_ptr<Bitmap> mPicture;
};

inline void RegisterProbe()
{
    static bool registered = false;
    if (!registered)
        View::RegisterClass("Probe", Probe::Create);
    registered = true;
}

} // namespace cvtest

namespace cvtest {

// A port that counts its copies to the window, not those into offscreen buffers.
class CountingPort : public GUI {
public:
    explicit CountingPort(MemoryWindow& window) : GUI(&window, &window, &window), mWindow(window) {}
    void DrawBitmap(Bitmap* bitmap, const Rect& rect, const Point* offset) override
    {
        if (CurrentPort() == &mWindow.Surface())
            ++mWindowCopies;
        GUI::DrawBitmap(bitmap, rect, offset);
    }
    int mWindowCopies = 0;

private:
    MemoryWindow& mWindow;
};

} // namespace cvtest

namespace cvtest {

// Each test starts and ends with an empty archive, the probe registered and the paint log empty.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetArchive();
        RegisterProbe();
        PaintLog().clear();
    }
    void TearDown() override { ResetArchive(); }
};

} // namespace cvtest
