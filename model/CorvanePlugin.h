// The control panel's plugin: the parameter model over the built-in 181-record table.
#pragma once
#include "model/Plugin.h"

class CorvanePlugin : public Plugin {
public:
    CorvanePlugin();
    ~CorvanePlugin() override;
};
