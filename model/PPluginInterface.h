// The plugin's host: told of every change a user or the front panel makes, before any observer.
#pragma once

class PPluginInterface {
public:
    virtual ~PPluginInterface() = default;
    virtual float GetSampleRate() = 0;
    virtual void ParameterChanged(int index) = 0;
};
