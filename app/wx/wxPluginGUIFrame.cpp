#include "app/wx/wxPluginGUIFrame.h"

#include "ZEL/PluginGUI.h"
#include "ZEL/View.h"

#include <wx/tooltip.h>

// Paint is not in the table: the window port shows the surface in a child window that fills the frame,
// takes its paint events and calls the paint hook for what was exposed; it hands the child's mouse events
// to this table.
wxBEGIN_EVENT_TABLE(wxPluginGUIFrame, wxFrame)
    EVT_IDLE(wxPluginGUIFrame::OnIdle)
    EVT_LEFT_DOWN(wxPluginGUIFrame::OnMouseButton)
    EVT_LEFT_UP(wxPluginGUIFrame::OnMouseButton)
    EVT_LEFT_DCLICK(wxPluginGUIFrame::OnMouseButton)
    EVT_MOTION(wxPluginGUIFrame::OnMouseMove)
    EVT_CONTEXT_MENU(wxPluginGUIFrame::OnContextMenu)
    EVT_TIMER(wxID_ANY, wxPluginGUIFrame::OnTimer)
    EVT_CLOSE(wxPluginGUIFrame::OnClose)
wxEND_EVENT_TABLE()

wxPluginGUIFrame::wxPluginGUIFrame(wxWindow* parent, wxWindowID id, const wxString& title, long style,
                                   bool closable, const wxPoint& position, const wxSize& size)
    : wxFrame(parent, id, title, position, size, style, "frame"), mClosable(closable)
{
    mWindowPort.SetPaintHook([this] { PaintLayout(); });
    mTimer.Start(kTimerMs, wxTIMER_CONTINUOUS);
}

wxPluginGUIFrame::~wxPluginGUIFrame()
{
    mTimer.Stop();
    if (mPluginGUI)
        mPluginGUI->SetPort(nullptr);
    mWindowPort.SetPaintHook(nullptr);
}

void wxPluginGUIFrame::SetPluginGUI(PluginGUI* gui)
{
    if (mPluginGUI)
        mPluginGUI->SetPort(nullptr);
    else
        wxToolTip::Enable(false);
    mPluginGUI = gui;
    // A detached window (a dialog is up, or the other window took the mixer) keeps no tip of a control.
    if (!gui)
        SetToolTip(wxString());
    InitPluginGUI();
}

PluginGUI* wxPluginGUIFrame::GetPluginGUI()
{
    return mPluginGUI;
}

void wxPluginGUIFrame::InitPluginGUI()
{
    if (!mPluginGUI)
        return;
    int width = 0;
    int height = 0;
    mPluginGUI->GetSize(&width, &height);
    SetClientSize(width, height);
    mPluginGUI->SetPort(&Port());
    mPluginGUI->SetOrigin(0, 0);
    if (!GetToolTip())
        SetToolTip(wxString());
    mPluginGUI->SetMouseoverFunctor(this, &wxPluginGUIFrame::OnMouseover);
    wxToolTip::Enable(true);
    // The surface still shows whatever was attached before; the next paint draws this layout whole.
    mWindowPort.RepaintAll();
}

void wxPluginGUIFrame::OnMouseover(View* view, iGUI* /*port*/)
{
    if (view && view->IsMouseOver()) {
        char text[kTooltipBytes] = {};
        view->GetMouseoverText(text, kTooltipBytes);
        // GTK cannot switch tooltips off reliably; an empty text hides the tip.
        SetToolTip(wxString::From8BitData(text));
        wxToolTip::Enable(true);
    } else {
        wxToolTip::Enable(false);
        SetToolTip(wxString());
    }
}

template <class Input>
void wxPluginGUIFrame::Deliver(Input&& input)
{
    if (mDelivering)
        return;
    mDelivering = true;
    input();
    mDelivering = false;
}

bool wxPluginGUIFrame::HasPortedGUI() const
{
    return mPluginGUI && mPluginGUI->GetPort();
}

void wxPluginGUIFrame::PaintLayout()
{
    // Without a layout the surface keeps the last picture, or the blank one it started with.
    if (mPluginGUI)
        mPluginGUI->Paint();
}

void wxPluginGUIFrame::OnIdle(wxIdleEvent& event)
{
    if (mPluginGUI)
        Deliver([this] { mPluginGUI->TrackMouse(); });
    if (mPluginGUI && mPluginGUI->IsDirty())
        mPluginGUI->Paint();
    event.Skip();
}

void wxPluginGUIFrame::OnMouseButton(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_LEFT_DOWN && type != wxEVT_LEFT_UP && type != wxEVT_LEFT_DCLICK)
        return;
    const bool down = type != wxEVT_LEFT_UP;
    // A double click is the second press. Where the toolkit also reports that press as a plain one
    // (down, up, down, double click, up), the double click would be a third press.
    if (type == wxEVT_LEFT_DCLICK && mButtonPressed)
        return;
    mButtonPressed = down;
    if (!HasPortedGUI())
        return;
    int32_t x = 0;
    int32_t y = 0;
    Port().GetMousePos(&x, &y);
    Deliver([&] { mPluginGUI->MouseButton(x, y, 0, down); });
}

void wxPluginGUIFrame::OnMouseMove(wxMouseEvent& /*event*/)
{
    if (!HasPortedGUI() || Port().IsMouseButtonDown())
        return;
    int32_t x = 0;
    int32_t y = 0;
    Port().GetMousePos(&x, &y);
    Deliver([&] { mPluginGUI->MouseMove(x, y); });
}

void wxPluginGUIFrame::OnContextMenu(wxContextMenuEvent& /*event*/)
{
}

void wxPluginGUIFrame::OnTimer(wxTimerEvent& /*event*/)
{
    OnUpdateHook();
    if (mPluginGUI)
        Deliver([this] { mPluginGUI->Tick(); });
}

void wxPluginGUIFrame::OnClose(wxCloseEvent& event)
{
    if (mClosable)
        Destroy();
    else if (event.CanVeto())
        event.Veto();
}
