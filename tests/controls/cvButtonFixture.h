// A small rig for the skinned button tests: the real parameter model, a recording host and observer, a
// layout built from a tiny table under a plain root, a memory window as the port, and a tiny archive.
#pragma once

#include "cvSkinTestFakes.h"

#include "ZEL/GUI.h"
#include "ZEL/LayoutRecord.h"
#include "ZEL/MemoryWindow.h"
#include "ZEL/PluginGUI.h"
#include "model/CorvanePlugin.h"
#include "model/PPluginInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace cvtest {

// The window, and the background image that covers it.
inline constexpr int32_t kWindowWidth = 64;
inline constexpr int32_t kWindowHeight = 48;
inline constexpr const char* kBackground = "Bg.bmp";

using Strings = std::vector<std::string>;

// The buttons' art and cover pictures, and each through a white mask: every channel c becomes c * 255 / 256,
// rounded down.
inline constexpr uint32_t kArt = 0xC08040;
inline constexpr uint32_t kLitArt = 0xBF7F3F;
inline constexpr uint32_t kCover = 0x2080C0;
inline constexpr uint32_t kLitCover = 0x1F7FBF;

// Parameters: the selected input group, and the mutes, gang and first hardware route of the output strips.
inline constexpr int kGroup = 179;
inline constexpr int kMute12 = 12;
inline constexpr int kMute34 = 13;
inline constexpr int kMute56 = 14;
inline constexpr int kMute78 = 15;
inline constexpr int kLinkOutputs = 24;
inline constexpr int kHardware12 = 0;

// Registers the generic classes and the button classes once.
void RegisterButtonClasses();

// Empties the archive but for the background ("Bg.bmp", pixel (x, y) coloured Place (x, y)).
void ResetButtonArchive();

// A test over the button archive: the background alone around each test, and before it the test's own
// solid pictures.
class ButtonArchiveTest : public ::testing::Test {
protected:
    struct Solid {
        const char* name;
        int32_t width;
        int32_t height;
        uint32_t colour;
    };
    explicit ButtonArchiveTest(std::initializer_list<Solid> pictures = {}) : mPictures(pictures) {}

    void SetUp() override
    {
        ResetButtonArchive();
        for (const Solid& picture : mPictures)
            AddSolid(picture.name, picture.width, picture.height, picture.colour);
    }
    void TearDown() override { ResetButtonArchive(); }

private:
    std::vector<Solid> mPictures;
};

// In a table of expected pixels: the background's own pixel at that place.
inline constexpr uint32_t kPiece = 0xFF000000u;
inline uint32_t Expected(uint32_t colour, int32_t x, int32_t y)
{
    return colour == kPiece ? Place(x, y) : colour;
}

inline LayoutRecord Record(int32_t id, int32_t left, int32_t right, int32_t top, int32_t bottom,
                           const char* className, int32_t parent, const char* args, LayoutLinks links)
{
    return LayoutRecord{id, left, right, top, bottom, className, parent, 0, args, links};
}

// The whole window, the parent of the controls under test.
inline LayoutRecord Root()
{
    return Record(0, 0, kWindowWidth, 0, kWindowHeight, "View", -1, "", Links());
}

class Host : public PPluginInterface {
public:
    explicit Host(std::vector<std::string>& log) : mLog(log) {}
    float GetSampleRate() override { return 48000.0f; }
    void ParameterChanged(int index) override;

    std::function<void(int)> mOnChange;

private:
    std::vector<std::string>& mLog;
};

class Observer : public Plugin::ParameterObserver {
public:
    explicit Observer(std::vector<std::string>& log) : mLog(log) {}
    void ParameterChanged(int index) override;

private:
    std::vector<std::string>& mLog;
};

// The table must outlive the rig. The layout gets its port at once, so every parameter is announced.
class Rig {
public:
    Rig(const LayoutRecord* table, int count);
    ~Rig();

    View* At(int id) const { return gui->GetView(id); }
    template <class T>
    T& As(int id) const
    {
        return *static_cast<T*>(gui->GetView(id));
    }

    // Mouse input as the window delivers it; the release is also found by the idle poll.
    void Press(int32_t x, int32_t y);
    void Release(int32_t x, int32_t y);
    void DoubleClickEvent(int32_t x, int32_t y);
    void Poll();
    // Press, poll, release, poll.
    void Click(int32_t x, int32_t y);
    // A click, then the second press as the window delivers a double click (press and double-click event),
    // poll, release, poll.
    void DoubleClick(int32_t x, int32_t y);
    void OptionClick(int32_t x, int32_t y);
    void Paint();
    uint32_t Pixel(int32_t x, int32_t y);

    // The application's own write: observers only, as a window's parameter push does.
    void Set(int index, float normalised);
    void SetReal(int index, float real);
    float Value(int index);
    float Real(int index);
    // The host's log entries only ("host:12"), in order.
    std::vector<std::string> HostWrites() const;
    void ClearLog() { log.clear(); }

    std::vector<std::string> log;
    CorvanePlugin plugin;
    Host host{log};
    Observer observer{log};
    MemoryWindow window{kWindowWidth, kWindowHeight};
    GUI port{&window, &window, &window};
    std::unique_ptr<PluginGUI> gui;
};

} // namespace cvtest
