// The host-side facade over one plugin and one editor: the application's way to read and write parameters.
// Its own parameter writes tell only the observers; the value writes go through the editor and tell the
// host first.
#pragma once

#include "model/Plugin.h"

#include <cstddef>
#include <cstdint>

class Clipboard;
class InputSource;
class PluginGUI;
class PortWindow;
class ResourceFile;
class iGUI;
struct LayoutRecord;
struct ParameterDef;

// Sample rate reported while the plugin has no host.
constexpr float kDefaultSampleRate = 44100.0f;

class PPlugIn : public Plugin::ParameterObserver {
public:
    // Where the owning form of construction takes the resource archive from.
    enum ResourceSourceKind : int {
        kResourcePath = 0,    // a file-system path
        kResourceMemory = 1,  // a complete archive image in memory
        kResourceArchive = 2, // another archive, whose entries are shared
    };
    struct ResourceSource {
        int kind = -1; // any other kind leaves the archive as it is
        const char* path = nullptr;
        const void* image = nullptr;
        size_t length = 0;
        const ResourceFile* archive = nullptr; // not owned; must outlive the process-wide archive's use of it
    };

    // Neither is owned; either may be null.
    PPlugIn(Plugin* plugin, PluginGUI* gui);
    // Fills the process-wide archive from the source, then makes a plain plugin of the parameter table and
    // an editor of the layout table, both owned. The tables are not owned and must outlive the facade.
    PPlugIn(const ResourceSource& source, const LayoutRecord* layout, int layoutCount, const ParameterDef* defs,
            int defCount);
    ~PPlugIn() override;
    PPlugIn(const PPlugIn&) = delete;
    PPlugIn& operator=(const PPlugIn&) = delete;

    // Stops observing the plugin held before and observes the new one (null: none).
    void SetPlugin(Plugin* plugin);
    // With a plugin set, pushes every parameter to the editor's views without telling the host.
    void SetGUI(PluginGUI* gui);
    Plugin* GetPlugin() const { return mPlugin; }
    PluginGUI* GetGUI() const { return mGUI; }
    // Tells the facade's editor, then the observers, and the host too when notifyHost.
    void UpdateParameter(int index, bool notifyHost);

    // Every operation below does nothing (reads 0, null or false) while the part it works on is not set.
    virtual void SetHost(PPluginInterface* host); // not owned
    virtual PPluginInterface* GetHost();
    virtual void GetEditorSize(int* width, int* height);
    virtual void OpenEditor(PortWindow* window, InputSource* input, Clipboard* clipboard, int x, int y);
    virtual void CloseEditor();
    virtual void EditorPaint();
    virtual void EditorMouseButton(int x, int y, int button, bool down);
    virtual void EditorMouseMove(int x, int y);
    virtual void EditorKey(int key, int modifiers);
    virtual void EditorTrackMouse();
    virtual void EditorInvalidate();
    virtual void EditorTick();
    virtual bool EditorIsDirty();
    virtual int GetReservedA();
    virtual int GetReservedB();
    virtual int GetReservedC();
    virtual void GetReservedPair(int* first, int* second);
    // The host's rate; kDefaultSampleRate without a host.
    virtual float GetSampleRate();
    virtual int GetParameterCount();
    // Null outside 0 .. count - 1.
    virtual Parameter* GetParameterObject(int index);
    virtual int GetReservedD();
    virtual void ProcessWithEvents(float** inputs, int inputStride, int channels, int frames, float** outputs,
                                   int outputStride, void* events, int eventCount);
    virtual void Process(float** inputs, int inputStride, int channels, int frames, float** outputs,
                         int outputStride);
    virtual void ProcessEvents(void* events, int eventCount);
    virtual uint32_t GetVendorCode();
    virtual uint32_t GetProductCode();
    virtual uint32_t GetVersion();
    // Observers only, never the host; an index outside the plugin is ignored and reads 0.
    virtual void SetParameter(int index, float normalised);
    virtual float GetParameter(int index);
    virtual void SetParameterReal(int index, float value);
    virtual float GetParameterReal(int index);
    // Through the editor's value interface: the host first, then every observer.
    virtual void SetValue(int viewId, int link, float normalised);
    virtual void SetValueReal(int viewId, int link, float value);
    virtual void SetValueText(int viewId, int link, const char* text);
    virtual float GetValue(int viewId, int link);
    virtual float GetValueReal(int viewId, int link);
    virtual void GetValueText(int viewId, int link, char* buffer, int size);
    // A new parameter of the record, owned by the caller; null without a record.
    virtual Parameter* CreateParameter(const ParameterDef* def);
    virtual void OnParameterChanged(int index);
    // Every observer hears every parameter; the host hears nothing.
    virtual void NotifyAll();
    virtual void OnReservedHook();
    // Runs before every editor tick, with the editor's port.
    virtual void OnEditorTick(iGUI* port);

    // Plugin::ParameterObserver
    void ParameterChanged(int index) override;

private:
    static void LoadResources(const ResourceSource& source);

    Plugin* mPlugin = nullptr;   // owned when mOwns
    PluginGUI* mGUI = nullptr;   // owned when mOwns
    bool mOwns = false;
};
