// A top-level frame that shows one plugin GUI at a time: it lends the layout its drawing port and turns the
// window's paint, idle, mouse and timer events into the layout's entry points.
#pragma once

#include "ZEL/wx/WxWindowPort.h"

#include <wx/frame.h>
#include <wx/timer.h>

class PluginGUI;
class View;
class iGUI;

class wxPluginGUIFrame : public wxFrame {
public:
    // A closable frame is destroyed by a close request; any other refuses it whenever it may.
    // The frame is not shown.
    wxPluginGUIFrame(wxWindow* parent, wxWindowID id, const wxString& title, long style, bool closable,
                     const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~wxPluginGUIFrame() override;

    // The layout is not owned. The old one loses the port before the new one gets it; null only takes it back.
    virtual void SetPluginGUI(PluginGUI* gui);
    virtual PluginGUI* GetPluginGUI();
    // Sizes the client area to the layout, lends it the port at origin 0, 0 and installs the tooltips.
    virtual void InitPluginGUI();
    // Runs first on every timer tick.
    virtual void OnUpdateHook() {}

    // The layout's mouse-over callback: the hovered control's parameter name becomes the tooltip.
    void OnMouseover(View* view, iGUI* port);

    // The port lent to the layouts shown here.
    GUI& Port() { return mWindowPort.Port(); }
    // The window behind the port: the child that shows the layout, and what its paint handler did.
    WxWindowPort& GetWindowPort() { return mWindowPort; }

    static constexpr int kTimerId = 1;
    static constexpr int kTimerMs = 100;
    static constexpr int kTooltipBytes = 256;

protected:
    void OnIdle(wxIdleEvent& event);
    void OnMouseButton(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    // A control's action may run a modal loop (a dialog, the unit menu) whose idle passes and timer ticks
    // come back here: the layout then gets no further input until the action returns, or the control
    // would act again from inside its own action.
    template <class Input>
    void Deliver(Input&& input);
    bool HasPortedGUI() const;
    void PaintLayout();

    PluginGUI* mPluginGUI = nullptr; // not owned
    WxWindowPort mWindowPort{this};
    wxTimer mTimer{this, kTimerId};
    bool mClosable = false;
    bool mDelivering = false;
    bool mButtonPressed = false;

    wxDECLARE_EVENT_TABLE();
};
