/*
 * Passes calls from the application on to one plugin and one editor, with neutral results while
 * the needed one is not set. Audio, events and indexed parameters go to the plugin; painting,
 * input and values addressed by view and link go to the editor. It also observes the plugin, so
 * parameter changes come back through ParameterChanged to a hook for subclasses. The plugin must
 * be set before the editor, because setting the editor is what announces the plugin's parameters
 * to its views.
 */
#include "ZEL/PPlugIn.h"

#include "ZEL/PluginGUI.h"
#include "ZEL/ResourceFile.h"
#include "ZEL/View.h"
#include "model/Parameter.h"
#include "model/ParameterDef.h"

PPlugIn::PPlugIn(Plugin* plugin, PluginGUI* gui)
{
    SetPlugin(plugin);
    SetGUI(gui);
}

PPlugIn::PPlugIn(const ResourceSource& source, const LayoutRecord* layout, int layoutCount,
                 const ParameterDef* defs, int defCount)
    : mOwns(true)
{
    LoadResources(source);
    // SetPlugin runs first because the editor is built on mPlugin and SetGUI needs it to announce
    // the parameters.
    SetPlugin(new Plugin(defs, defCount));
    SetGUI(new PluginGUI(mPlugin, layout, layoutCount));
}

PPlugIn::~PPlugIn()
{
    // Kept in locals because SetPlugin(nullptr) clears mPlugin. Observing ends while the plugin
    // still exists, so a plugin that is not owned must outlive this facade or be unset first.
    Plugin* plugin = mPlugin;
    PluginGUI* gui = mGUI;
    SetPlugin(nullptr);
    mGUI = nullptr;
    if (!mOwns)
        return;
    // The editor first: it stops observing the plugin and may empty the bitmap cache.
    delete gui;
    delete plugin;
}

// The archive is process-wide, so a load here changes what every other user of it finds. A
// matching kind with a null pointer leaves it as it is.
void PPlugIn::LoadResources(const ResourceSource& source)
{
    switch (source.kind) {
    case kResourcePath:
        if (source.path)
            g_Resources.Load(source.path);
        break;
    case kResourceMemory:
        if (source.image)
            g_Resources.LoadFromMemory(source.image, source.length);
        break;
    case kResourceArchive:
        if (source.archive)
            g_Resources.CopyFrom(*source.archive);
        break;
    default:
        break;
    }
}

void PPlugIn::SetPlugin(Plugin* plugin)
{
    // Unregistering first keeps a repeated call with the same plugin from adding a second
    // registration.
    if (mPlugin)
        mPlugin->RemoveObserver(this);
    mPlugin = plugin;
    if (mPlugin)
        mPlugin->AddObserver(this);
}

void PPlugIn::SetGUI(PluginGUI* gui)
{
    mGUI = gui;
    // The editor is stored even without a plugin, but a plugin set afterwards is not announced to
    // its views; that takes another SetGUI call.
    if (!mPlugin || !mGUI)
        return;
    const int count = mPlugin->GetParameterCount();
    for (int i = 0; i < count; ++i)
        mGUI->ParameterChanged(i);
}

void PPlugIn::UpdateParameter(int index, bool notifyHost)
{
    // An index outside the plugin is dropped before the editor or the observers hear of it.
    if (!mPlugin || !mPlugin->GetParameterObject(index))
        return;
    if (mGUI)
        mGUI->ParameterChanged(index);
    mPlugin->ParameterChanged(index, notifyHost);
}

void PPlugIn::SetHost(PPluginInterface* host)
{
    if (mPlugin)
        mPlugin->SetHost(host);
}

PPluginInterface* PPlugIn::GetHost()
{
    return mPlugin ? mPlugin->GetHost() : nullptr;
}

void PPlugIn::GetEditorSize(int* width, int* height)
{
    if (mGUI) {
        mGUI->GetSize(width, height);
        return;
    }
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

void PPlugIn::OpenEditor(PortWindow* window, InputSource* input, Clipboard* clipboard, int x, int y)
{
    if (!mGUI)
        return;
    mGUI->OpenPort(window, input, clipboard);
    mGUI->SetOrigin(x, y);
}

void PPlugIn::CloseEditor()
{
    if (mGUI)
        mGUI->ClosePort();
}

void PPlugIn::EditorPaint()
{
    if (mGUI)
        mGUI->Paint();
}

void PPlugIn::EditorMouseButton(int x, int y, int button, bool down)
{
    if (mGUI)
        mGUI->MouseButton(x, y, button, down);
}

void PPlugIn::EditorMouseMove(int x, int y)
{
    if (mGUI)
        mGUI->MouseMove(x, y);
}

void PPlugIn::EditorKey(int key, int modifiers)
{
    if (mGUI)
        mGUI->Key(key, modifiers);
}

void PPlugIn::EditorTrackMouse()
{
    if (mGUI)
        mGUI->TrackMouse();
}

void PPlugIn::EditorInvalidate()
{
    if (View* root = mGUI ? mGUI->GetRoot() : nullptr)
        root->Invalidate();
}

void PPlugIn::EditorTick()
{
    if (!mGUI)
        return;
    OnEditorTick(mGUI->GetPort());
    mGUI->Tick();
}

bool PPlugIn::EditorIsDirty()
{
    return mGUI && mGUI->IsDirty();
}

// The reserved getters answer 0 whether or not a plugin or an editor is set.
int PPlugIn::GetReservedA()
{
    return 0;
}

int PPlugIn::GetReservedB()
{
    return 0;
}

int PPlugIn::GetReservedC()
{
    return 0;
}

void PPlugIn::GetReservedPair(int* first, int* second)
{
    if (first)
        *first = 0;
    if (second)
        *second = 0;
}

float PPlugIn::GetSampleRate()
{
    // A missing plugin and a plugin without a host both give null here, so both end in the default
    // rate.
    PPluginInterface* host = GetHost();
    return host ? host->GetSampleRate() : kDefaultSampleRate;
}

int PPlugIn::GetParameterCount()
{
    return mPlugin ? mPlugin->GetParameterCount() : 0;
}

Parameter* PPlugIn::GetParameterObject(int index)
{
    return mPlugin ? mPlugin->GetParameterObject(index) : nullptr;
}

int PPlugIn::GetReservedD()
{
    return 0;
}

void PPlugIn::ProcessWithEvents(float** inputs, int inputStride, int channels, int frames, float** outputs,
                                int outputStride, void* events, int eventCount)
{
    // The block's events reach the plugin before its audio is processed. Both calls are virtual,
    // so a subclass that overrides either one also takes effect here.
    ProcessEvents(events, eventCount);
    Process(inputs, inputStride, channels, frames, outputs, outputStride);
}

void PPlugIn::Process(float** inputs, int inputStride, int channels, int frames, float** outputs,
                      int outputStride)
{
    if (mPlugin)
        mPlugin->Process(inputs, inputStride, channels, frames, outputs, outputStride);
}

void PPlugIn::ProcessEvents(void* events, int eventCount)
{
    if (mPlugin)
        mPlugin->ProcessEvents(events, eventCount);
}

uint32_t PPlugIn::GetVendorCode()
{
    return mPlugin ? mPlugin->GetVendorCode() : 0;
}

uint32_t PPlugIn::GetProductCode()
{
    return mPlugin ? mPlugin->GetProductCode() : 0;
}

uint32_t PPlugIn::GetVersion()
{
    return mPlugin ? mPlugin->GetVersion() : 0;
}

void PPlugIn::SetParameter(int index, float normalised)
{
    if (mPlugin)
        mPlugin->SetParameter(index, normalised);
}

float PPlugIn::GetParameter(int index)
{
    return mPlugin ? mPlugin->GetParameter(index) : 0.0f;
}

void PPlugIn::SetParameterReal(int index, float value)
{
    if (mPlugin)
        mPlugin->SetParameterReal(index, value);
}

float PPlugIn::GetParameterReal(int index)
{
    return mPlugin ? mPlugin->GetParameterReal(index) : 0.0f;
}

// Needs the editor rather than the plugin: without an editor the write is dropped even when a
// plugin is set.
void PPlugIn::SetValue(int viewId, int link, float normalised)
{
    if (mGUI)
        mGUI->SetValue(viewId, link, normalised);
}

void PPlugIn::SetValueReal(int viewId, int link, float value)
{
    if (mGUI)
        mGUI->SetValueReal(viewId, link, value);
}

void PPlugIn::SetValueText(int viewId, int link, const char* text)
{
    if (mGUI)
        mGUI->SetValueText(viewId, link, text);
}

float PPlugIn::GetValue(int viewId, int link)
{
    return mGUI ? mGUI->GetValue(viewId, link) : 0.0f;
}

float PPlugIn::GetValueReal(int viewId, int link)
{
    return mGUI ? mGUI->GetValueReal(viewId, link) : 0.0f;
}

// Without an editor the buffer is not touched, not even terminated, so the caller must fill it
// beforehand.
void PPlugIn::GetValueText(int viewId, int link, char* buffer, int size)
{
    if (mGUI)
        mGUI->GetValueText(viewId, link, buffer, size);
}

Parameter* PPlugIn::CreateParameter(const ParameterDef* def)
{
    return def ? new Parameter(*def) : nullptr;
}

void PPlugIn::OnParameterChanged(int /*index*/)
{
}

void PPlugIn::NotifyAll()
{
    if (mPlugin)
        mPlugin->NotifyAll();
}

void PPlugIn::OnReservedHook()
{
}

void PPlugIn::OnEditorTick(iGUI* /*port*/)
{
}

void PPlugIn::ParameterChanged(int index)
{
    // Subclasses react by overriding the hook, which leaves the observer entry point itself
    // unchanged.
    OnParameterChanged(index);
}
