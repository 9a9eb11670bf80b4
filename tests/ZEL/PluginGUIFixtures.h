// Small fakes for the editor's tests: a parameter table, a recording host and observer, a recording view
// class, a logging port over a memory window, and an archive of tiny bitmaps.
#pragma once

#include "ZEL/GUI.h"
#include "ZEL/LayoutRecord.h"
#include "ZEL/MemoryWindow.h"
#include "ZEL/View.h"
#include "model/PPluginInterface.h"
#include "model/ParameterDef.h"
#include "model/Plugin.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fixtures {

// Everything the fakes hear, in order: "host:3", "obs:3", "view2:1", "begin", "draw", "end", ...
std::vector<std::string>& Log();

// 0 "Level" 0..1 (0.5), 1 "Gain" -60..0 dB (-10), 2 "Mute" on/off (0), 3 "Pan" -1..1 (0).
inline constexpr int kParameterCount = 4;
extern const ParameterDef kParameters[kParameterCount];

// Registers the library's classes and "Recorder" once.
void RegisterClasses();

// Empties the process-wide archive, owning again.
void ResetArchive();
// Adds a BMP entry of the given size whose every pixel is colour (0xRRGGBB); returns its bytes' size.
void AddBitmap(const char* name, int32_t width, int32_t height, uint32_t colour);
// A strip of `frames` frames `frameWidth` wide, frame f coloured FrameColour(f).
void AddStrip(const char* name, int frames, int32_t frameWidth, int32_t height);
uint32_t FrameColour(int frame);
void AddRawEntry(const char* name, const std::vector<uint8_t>& bytes);

class RecordingHost : public PPluginInterface {
public:
    float GetSampleRate() override { return mRate; }
    void ParameterChanged(int index) override;

    float mRate = 96000.0f;
    std::vector<int> mChanges;
    std::function<void(int)> mOnChange;
};

class RecordingObserver : public Plugin::ParameterObserver {
public:
    void ParameterChanged(int index) override;
    std::vector<int> mChanges;
};

// A view that records its arguments, the links it is told of, and which entry points reach it.
class Recorder : public View {
public:
    Recorder(const LayoutRecord* record, ViewOwner* owner) : View(record, owner) {}

    void Init(const char* const* argv, int argc) override;
    void ParameterChanged(int link) override;
    bool CanReset(int link) const override { return !mNoReset.count(link); }
    void Draw(iGUI* port) override;
    void Tick(iGUI* port) override;
    void OnKey(int key, int modifiers, iGUI* port) override;
    void TrackMouse(iGUI* port) override;
    void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port) override;
    void SetMouseOver(bool over, iGUI* port) override;

    int mArgc = -1;
    std::vector<std::string> mPieces;  // each up to its first byte below 32
    std::vector<int> mLinksTold;
    std::set<int> mNoReset;
    std::function<void(Recorder&, int)> mOnChange;
};

// A real port over a memory window that logs its drawing brackets.
class LoggingPort : public GUI {
public:
    explicit LoggingPort(MemoryWindow& window) : GUI(&window, &window, &window) {}
    void BeginDraw() override;
    void EndDraw() override;
};

inline LayoutRecord Record(int32_t id, int32_t left, int32_t right, int32_t top, int32_t bottom,
                           const char* className, int32_t parent, const char* args, LayoutLinks links)
{
    return LayoutRecord{id, left, right, top, bottom, className, parent, 0, args, links};
}

// Pixel colour without the meaningless A byte.
inline uint32_t Rgb(const Bitmap& bitmap, int32_t x, int32_t y)
{
    return bitmap.GetPixel(x, y) & 0xFFFFFFu;
}

} // namespace fixtures
