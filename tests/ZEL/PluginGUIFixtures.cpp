/*
 * Backs the editor tests with fakes that write what they hear into one shared log, so the order of
 * calls across host, observers, views and port can be compared as a single list. Host, observer
 * and view also keep their own lists of indexes or links, which hold just what reached that
 * object. The remaining helpers fill or empty the process-wide archive that bitmaps are decoded
 * from. Log and archive outlive a single test, so both must be reset in set-up.
 */
#include "PluginGUIFixtures.h"

#include "ZEL/Bitmap.h"
#include "ZEL/BmpWriter.h"
#include "ZEL/PluginGUI.h"
#include "ZEL/ResourceFile.h"

namespace fixtures {

// Each entry's first field equals its position. With linear tapers the normalized value is (value
// - min) / (max - min): -30 on "Gain" gives 30 / 60 = 0.5.
const ParameterDef kParameters[kParameterCount] = {
    {0, "Level", 0.0f, 1.0f, 0.5f, kUnitNone, kTaperLinear},
    {1, "Gain", -60.0f, 0.0f, -10.0f, kUnitDecibels, kTaperLinear},
    {2, "Mute", 0.0f, 1.0f, 0.0f, kUnitOnOff, kTaperLinear},
    {3, "Pan", -1.0f, 1.0f, 0.0f, kUnitNone, kTaperLinear},
};

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

namespace {

View* MakeRecorder(const LayoutRecord* record, ViewOwner* owner)
{
    return new Recorder(record, owner);
}

void AddEntry(const char* name, const std::vector<uint8_t>& bytes)
{
    g_Resources.Add(new ResourceEntry(name, static_cast<uint32_t>(bytes.size()), bytes.data(), 0));
}

} // namespace

void RegisterClasses()
{
    // The class registry outlives a single test while this is called from every set-up, so later
    // calls return at once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterGenericControls();
    View::RegisterClass("Recorder", MakeRecorder);
}

void ResetArchive()
{
    g_Resources.LoadFromMemory(nullptr, 0);
}

void AddBitmap(const char* name, int32_t width, int32_t height, uint32_t colour)
{
    Bitmap bitmap(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, colour);
    AddEntry(name, EncodeBmp24(bitmap));
}

uint32_t FrameColour(int frame)
{
    // Each frame adds 8 to every channel: frame 0 is 0x102030, frame 1 is 0x182838. Up to frame 25
    // no channel carries into the next.
    return 0x102030u + 0x010101u * static_cast<uint32_t>(frame) * 8u;
}

void AddStrip(const char* name, int frames, int32_t frameWidth, int32_t height)
{
    Bitmap strip(frames * frameWidth, height);
    // Integer division maps a column to its frame: at width 4, columns 0 to 3 are frame 0 and 4 to
    // 7 are frame 1.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < frames * frameWidth; ++x)
            strip.SetPixel(x, y, FrameColour(x / frameWidth));
    AddEntry(name, EncodeBmp24(strip));
}

void AddRawEntry(const char* name, const std::vector<uint8_t>& bytes)
{
    AddEntry(name, bytes);
}

void RecordingHost::ParameterChanged(int index)
{
    mChanges.push_back(index);
    Log().push_back("host:" + std::to_string(index));
    // Runs last, so whatever the callback sets off is logged after this entry.
    if (mOnChange)
        mOnChange(index);
}

void RecordingObserver::ParameterChanged(int index)
{
    mChanges.push_back(index);
    Log().push_back("obs:" + std::to_string(index));
}

void Recorder::Init(const char* const* argv, int argc)
{
    mArgc = argc;
    for (int i = 0; i < argc; ++i) {
        std::string piece;
        // Stops at a line feed or the terminating zero, since a piece may run on into the next
        // one. As signed char, bytes from 128 up are negative and stop it too.
        for (const char* c = argv[i]; static_cast<signed char>(*c) >= ' '; ++c)
            piece += *c;
        mPieces.push_back(piece);
    }
}

void Recorder::ParameterChanged(int link)
{
    mLinksTold.push_back(link);
    Log().push_back("view" + std::to_string(GetId()) + ":" + std::to_string(link));
    if (mOnChange)
        mOnChange(*this, link);
}

void Recorder::Draw(iGUI* port)
{
    // Logged before the base call, which passes the event to the children, so a parent's entry
    // precedes theirs.
    Log().push_back("draw");
    View::Draw(port);
}

void Recorder::Tick(iGUI* port)
{
    Log().push_back("tick");
    View::Tick(port);
}

void Recorder::OnKey(int key, int /*modifiers*/, iGUI* /*port*/)
{
    // Does not call the base class, so a key stops at the view that gets it.
    Log().push_back("key:" + std::to_string(key));
}

void Recorder::TrackMouse(iGUI* port)
{
    Log().push_back("track");
    View::TrackMouse(port);
}

void Recorder::OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port)
{
    Log().push_back(down ? "press" : "release");
    View::OnMouseButton(x, y, button, down, port);
}

void Recorder::SetMouseOver(bool over, iGUI* port)
{
    Log().push_back(over ? "enter" : "leave");
    View::SetMouseOver(over, port);
}

void LoggingPort::BeginDraw()
{
    Log().push_back("begin");
    GUI::BeginDraw();
}

void LoggingPort::EndDraw()
{
    Log().push_back("end");
    GUI::EndDraw();
}

} // namespace fixtures
