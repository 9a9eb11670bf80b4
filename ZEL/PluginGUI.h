// The editor that joins one window layout to the plugin's parameters: builds the view tree from a layout
// table, binds views to parameters by (view id, link) place, fans parameter changes out to the bound views
// and owns the process-wide bitmap cache.
#pragma once

#include "ZEL/Bitmap.h"
#include "ZEL/View.h"
#include "ZEL/ViewOwner.h"
#include "model/Plugin.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Clipboard;
class InputSource;
class PortWindow;
class iGUI;
struct LayoutRecord;

// Registers the view classes a layout table may name: "View" and "Static", then "BitmapControl", "PButton",
// "Canvas", "HSlider", "Knob", "Slider" and "TextBox". Programs call it once at start, before the skinned
// controls are registered; later calls do nothing.
void RegisterGenericControls();

// One place bound to a parameter: record (and view) index and position in that record's link list.
struct ParameterLink {
    uint32_t view = 0;
    uint32_t link = 0;
};

class PluginGUI : public Plugin::ParameterObserver, public ViewOwner {
public:
    // A bitmap decoded from an archive entry, kept in the cache under the name it was asked for.
    class NamedBitmap : public Bitmap {
    public:
        // The name is kept up to its end under the archive's name comparison.
        NamedBitmap(const char* name, const uint8_t* image, size_t length);
        const char* GetName() const { return mName.c_str(); }

    private:
        std::string mName;
    };

    // plugin and table are not owned and must outlive the editor. Builds the tree and the binding lists
    // and starts observing the plugin; the views get their values when a port is set.
    PluginGUI(Plugin* plugin, const LayoutRecord* table, int count);
    ~PluginGUI() override;
    PluginGUI(const PluginGUI&) = delete;
    PluginGUI& operator=(const PluginGUI&) = delete;

    // A window lends its port here (not owned) and takes it back with null before it or the editor goes.
    // Both push every parameter to the views.
    void SetPort(iGUI* port);
    // Makes a port of the editor's own on a window (owned; none of the three is owned), then pushes every
    // parameter to the views.
    void OpenPort(PortWindow* window, InputSource* input, Clipboard* clipboard);
    // Drops the port; deletes it only when the editor made it.
    void ClosePort();
    iGUI* GetPort() const { return mPort; }

    // Record 0's width and height; 0 without records.
    void GetSize(int* width, int* height) const;
    // Puts the root's left-top corner at (x, y) plus record 0's own left-top corner.
    void SetOrigin(int x, int y);
    template <class T>
    void SetMouseoverFunctor(T* object, typename View::MouseoverFunctor<T>::Member member)
    {
        for (View* view : mViews) {
            if (view)
                view->SetMouseoverFunctor(object, member);
        }
    }

    // Entry points from the window. Each does nothing without a tree or a port; otherwise it works on the
    // root between the port's BeginDraw and EndDraw. They survive a host action that takes the port back,
    // or lends it again, while they run.
    void Paint();
    // With Option held, every button event resets the parameters of the view under the pointer.
    void MouseButton(int x, int y, int button, bool down);
    void Key(int key, int modifiers);
    void TrackMouse();
    void Tick();
    void MouseMove(int x, int y);
    bool IsDirty() const;

    View* GetRoot() const { return mViews.empty() ? nullptr : mViews[0]; }
    // The view of record `id`; null outside the table.
    View* GetView(int id) const;
    int GetCount() const { return mCount; }
    // Every place bound to parameter `index`, in table order; empty outside the plugin's range.
    const std::vector<ParameterLink>& GetLinks(int index) const;
    Plugin* GetPlugin() const { return mPlugin; }

    // Pushes every parameter of the plugin to the bound views, through ParameterChanged.
    void UpdateAll();

    // The shared bitmap of an archive entry, decoded on the first request of its name; null when the
    // archive lacks it. The name may be a layout argument piece. The caller does not own it; it lives
    // until the last editor goes.
    static Bitmap* GetBitmap(const char* name);
    // The bytes of the first archive entry of that name, and their size (size may be null); null and 0
    // when the archive lacks it or its data could not be had. The archive keeps the bytes.
    static const uint8_t* GetResource(const char* name, int* size);
    static int GetInstanceCount();
    static int GetCachedBitmapCount();

    // Plugin::ParameterObserver
    // Tells each view bound to the parameter, once per place, with its link position.
    void ParameterChanged(int index) override;

    // ViewOwner
    // An invalid place, or one bound outside the plugin's range, reads 0, leaves the buffer as it was,
    // and takes no write. Every write tells the host first, then every observer, before it returns.
    float GetValue(int viewId, int link) override;
    float GetValueReal(int viewId, int link) override;
    void GetValueText(int viewId, int link, char* buffer, int size) override;
    // Stored as given, not clamped.
    void SetValue(int viewId, int link, float normalised) override;
    void SetValueReal(int viewId, int link, float value) override;
    void SetValueText(int viewId, int link, const char* text) override;
    void ResetToDefault(int viewId, int link) override;
    void ResetAll(int viewId) override;
    void GetParameterName(int index, char* buffer, int size) override;
    Bitmap* FindBitmap(const char* name) override;

private:
    // The parameter at a place, or null; `index` receives its index.
    Parameter* FindParameter(int viewId, int link, int* index) const;
    void InitView(View* view, const char* args);
    void BindLinks(View* view, const LayoutRecord& record, uint32_t recordIndex);
    // Brackets an entry point's work on the root with the port it found on entry.
    template <class Work>
    void Enter(Work&& work);
    // Keeps an owned port alive until no entry point is running any more.
    void DropOwnedPort();

    Plugin* mPlugin = nullptr;             // not owned
    const LayoutRecord* mTable = nullptr;  // not owned
    int mCount = 0;
    iGUI* mPort = nullptr;                 // owned only when it is mOwnedPort
    std::unique_ptr<iGUI> mOwnedPort;
    std::vector<std::unique_ptr<iGUI>> mRetiredPorts;
    int mEntryDepth = 0;
    std::unique_ptr<View> mRootOwner;
    // Views whose parent record did not exist when they were built; a sound table has none.
    std::vector<std::unique_ptr<View>> mOrphans;
    std::vector<View*> mViews;             // entry i built from record i; owned through the root
    std::vector<std::vector<ParameterLink>> mLinks;
};
