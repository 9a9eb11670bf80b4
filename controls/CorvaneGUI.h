// The window layouts: the three mixer panels, which show the current unit's name, and the picture shown
// while no unit is open. Each is a plugin GUI over its own compiled-in table.
#pragma once

#include "ZEL/PluginGUI.h"

#include <string>
#include <string_view>

class CorvaneGUI : public PluginGUI {
public:
    CorvaneGUI(Plugin* plugin, const LayoutRecord* table, int count);
    ~CorvaneGUI() override;

    // Shows the name in upper case in the layout's unit-name view; the name is 8-bit text. Does nothing
    // here: only the three panels have such a view.
    virtual void SetUnitName(const std::string& name);

    // Latin-1 upper case: a-z and the accented small letters 0xE0-0xFE (but the division sign 0xF7) lose
    // 0x20; every other byte is kept.
    static std::string UpperLatin1(std::string_view name);

protected:
    // Hands the upper-cased name to the Static view of that record.
    void ShowUnitName(int record, const std::string& name);
};

// The full panel, 704 x 394, with the input mixer.
class CorvaneNormalGUI : public CorvaneGUI {
public:
    explicit CorvaneNormalGUI(Plugin* plugin);
    void SetUnitName(const std::string& name) override;
};

// The full panel without the input mixer, 456 x 373.
class CorvaneShrinkGUI : public CorvaneGUI {
public:
    explicit CorvaneShrinkGUI(Plugin* plugin);
    void SetUnitName(const std::string& name) override;
};

// The compact panel without the playback routing, for rates above 96 kHz, 405 x 344.
class CorvaneAC3GUI : public CorvaneGUI {
public:
    explicit CorvaneAC3GUI(Plugin* plugin);
    void SetUnitName(const std::string& name) override;
};

// One picture, 300 x 56, shown while no unit is open.
class ConnectionLostGUI : public PluginGUI {
public:
    explicit ConnectionLostGUI(Plugin* plugin);
    ~ConnectionLostGUI() override;
};
