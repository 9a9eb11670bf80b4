// The parameter model: one Parameter per table record, read and written by index, with change
// notification to one host and any number of observers.
#pragma once
#include "model/PPluginInterface.h"
#include "model/Parameter.h"
#include "model/ParameterDef.h"

#include <cstdint>
#include <memory>
#include <vector>

class Plugin {
public:
    class ParameterObserver {
    public:
        virtual ~ParameterObserver() = default;
        virtual void ParameterChanged(int index) = 0;
    };

    // defs: not owned; must outlive the plugin. Every parameter starts at its default.
    Plugin(const ParameterDef* defs, int count);
    virtual ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    virtual uint32_t GetVendorCode();
    virtual uint32_t GetProductCode();
    virtual uint32_t GetVersion();
    virtual void ProcessEvents(void* events, int count);
    // Pass-through; strides are in samples. Nothing here drives it.
    virtual void Process(float** inputs, int inputStride, int channels, int frames, float** outputs,
                         int outputStride);
    virtual void SetHost(PPluginInterface* host);   // not owned
    virtual PPluginInterface* GetHost();

    // The writers tell the observers only, never the host; an index outside the table is ignored
    // and reads as 0. SetParameter stores the normalised value unclamped.
    virtual void SetParameter(int index, float normalised);
    virtual float GetParameter(int index);
    virtual void SetParameterReal(int index, float real);
    virtual float GetParameterReal(int index);

    Parameter* GetParameterObject(int index);   // null outside the table
    int GetParameterCount() const { return mCount; }
    // Copies the record's name, shortened to fit `length` bytes with its NUL; nothing outside the table.
    void GetParameterName(int index, char* buffer, int length) const;

    // Observers are not owned. Adding one twice makes it hear every change twice; removing it
    // clears every entry, also from inside a notification, and it is not called again.
    void AddObserver(ParameterObserver* observer);
    void RemoveObserver(ParameterObserver* observer);
    // Entries of the observer list, the null ones left by removals included.
    size_t GetObserverEntryCount() const { return mObservers.size(); }

    // Tells the host first (when notifyHost and a host is set), then every observer. Re-entrant:
    // the host and observers may change parameters while being told. The index is not checked.
    void ParameterChanged(int index, bool notifyHost);
    void NotifyObservers(int index);
    void NotifyAll();

private:
    PPluginInterface* mHost = nullptr;   // not owned
    const ParameterDef* mDefs = nullptr; // not owned
    int mCount = 0;
    std::vector<std::unique_ptr<Parameter>> mParams;
    // Removal leaves null entries; the outermost notification erases them, so no notification
    // walks a list that shrinks under it.
    std::vector<ParameterObserver*> mObservers;
    int mNotifyDepth = 0;
};
