// What a view asks of the editor that made it: its parameters by (view id, link), resets, bitmaps by name.
// The plugin GUI implements it; a view tree works with any owner, tests use small fakes.
#pragma once

class Bitmap;

class ViewOwner {
public:
    virtual ~ViewOwner() = default;

    // Invalid places read as 0 and leave the buffer as it was; writes to them do nothing.
    virtual float GetValue(int /*viewId*/, int /*link*/) { return 0.0f; }
    virtual float GetValueReal(int /*viewId*/, int /*link*/) { return 0.0f; }
    virtual void GetValueText(int /*viewId*/, int /*link*/, char* /*buffer*/, int /*size*/) {}
    virtual void SetValue(int /*viewId*/, int /*link*/, float /*normalised*/) {}
    virtual void SetValueReal(int /*viewId*/, int /*link*/, float /*value*/) {}
    virtual void SetValueText(int /*viewId*/, int /*link*/, const char* /*text*/) {}
    virtual void ResetToDefault(int /*viewId*/, int /*link*/) {}
    // Resets each link of the view whose View::CanReset is true.
    virtual void ResetAll(int /*viewId*/) {}
    // The plugin's name of parameter `index`; nothing written for an index outside its table.
    virtual void GetParameterName(int /*index*/, char* /*buffer*/, int /*size*/) {}
    // The shared bitmap of an archive entry, or null; the name may end with a line feed and more text.
    // The caller does not own it.
    virtual Bitmap* FindBitmap(const char* /*name*/) { return nullptr; }
};
