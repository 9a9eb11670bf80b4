#include "ZEL/wx/WxWindowPort.h"

#include <cairo.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Each flavour is a private clipboard format of its own.
wxDataFormat FlavourFormat(uint32_t flavour)
{
    char id[64];
    std::snprintf(id, sizeof id, "application/x-corvane-flavour-%08x", unsigned(flavour));
    return wxDataFormat(wxString::FromAscii(id));
}

// Reads one flavour off the clipboard; false when it holds none.
bool ReadFlavour(uint32_t flavour, std::vector<uint8_t>* bytes)
{
    if (!wxTheClipboard->Open())
        return false;
    const wxDataFormat format = FlavourFormat(flavour);
    bool found = false;
    if (wxTheClipboard->IsSupported(format)) {
        wxCustomDataObject object(format);
        if (wxTheClipboard->GetData(object)) {
            const auto* data = static_cast<const uint8_t*>(object.GetData());
            bytes->assign(data, data + object.GetSize());
            found = true;
        }
    }
    wxTheClipboard->Close();
    return found;
}

// The frame handles these; on the canvas they would be lost.
const wxEventTypeTag<wxMouseEvent> kForwardedMouseEvents[] = {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK,
                                                              wxEVT_MOTION};

wxRect ToWx(const Rect& r)
{
    return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

WxWindowPort::WxWindowPort(wxWindow* frame) : mFrame(frame)
{
    // A frame's only child fills its client area, whatever size the frame takes.
    mCanvas = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), frame->GetClientSize());
    mCanvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    mCanvas->Bind(wxEVT_PAINT, &WxWindowPort::OnPaint, this);
    mCanvas->Bind(wxEVT_SIZE, &WxWindowPort::OnSize, this);
    for (const auto& type : kForwardedMouseEvents)
        mCanvas->Bind(type, &WxWindowPort::OnMouse, this);
    FitSurface();
}

WxWindowPort::~WxWindowPort()
{
    mCanvas->Unbind(wxEVT_PAINT, &WxWindowPort::OnPaint, this);
    mCanvas->Unbind(wxEVT_SIZE, &WxWindowPort::OnSize, this);
    for (const auto& type : kForwardedMouseEvents)
        mCanvas->Unbind(type, &WxWindowPort::OnMouse, this);
    if (mScreenSurface)
        cairo_surface_destroy(mScreenSurface);
}

void WxWindowPort::RepaintAll()
{
    // Whatever this port asked for before is covered, and the hook runs even where it asked.
    mRepaintAll = true;
    mRequested.Clear();
    mCanvas->Refresh(false);
}

void WxWindowPort::SurfaceChanged(const Rect& area)
{
    ++mStats.changes;
    // Only a union here: a redrawn tree reports every view, and most of them look as before.
    if (!mHasPending) {
        mPending = area;
        mHasPending = true;
    } else {
        mPending.left = std::min(mPending.left, area.left);
        mPending.right = std::max(mPending.right, area.right);
        mPending.top = std::min(mPending.top, area.top);
        mPending.bottom = std::max(mPending.bottom, area.bottom);
    }
    // The paint handler catches up itself; a refresh asked for inside it would start the next paint.
    if (!mPainting)
        ScheduleFlush();
}

void WxWindowPort::CatchUp()
{
    if (!mHasPending)
        return;
    mHasPending = false;
    mChanged.clear();
    // Cairo keeps copies of an image it has shown; they must go before the words change under it.
    if (mScreenSurface)
        cairo_surface_flush(mScreenSurface);
    mScreen.Update(*mSurface, mPending, &mChanged);
    if (mScreenSurface && !mChanged.empty())
        cairo_surface_mark_dirty(mScreenSurface);
    for (const Rect& area : mChanged)
        mOwed.Union(ToWx(area));
}

void WxWindowPort::Flush()
{
    CatchUp();
    for (wxRegionIterator area(mOwed); area; ++area) {
        mRequested.Union(area.GetRect());
        mCanvas->RefreshRect(area.GetRect(), false);
        ++mStats.refreshes;
    }
    mOwed.Clear();
}

void WxWindowPort::ScheduleFlush()
{
    if (mFlushScheduled)
        return;
    mFlushScheduled = true;
    // After the drawing that is under way: pending calls die with the canvas, which outlives this port.
    mCanvas->CallAfter([this] {
        mFlushScheduled = false;
        Flush();
    });
}

bool WxWindowPort::IsOptionDown()
{
    return wxGetMouseState().AltDown();
}

bool WxWindowPort::IsShiftDown()
{
    return wxGetMouseState().ShiftDown();
}

bool WxWindowPort::IsCommandDown()
{
    return wxGetMouseState().RawControlDown();
}

bool WxWindowPort::IsMouseButtonDown()
{
    const wxMouseState state = wxGetMouseState();
    return state.LeftIsDown() || state.MiddleIsDown() || state.RightIsDown() || state.Aux1IsDown() ||
           state.Aux2IsDown();
}

void WxWindowPort::GetMousePos(int32_t* x, int32_t* y)
{
    const wxPoint client = mCanvas->ScreenToClient(wxGetMouseState().GetPosition());
    *x = client.x;
    *y = client.y;
}

int32_t WxWindowPort::Put(const void* data, uint32_t size, uint32_t flavour)
{
    if (!data && size)
        return kClipboardError;
    if (!wxTheClipboard->Open())
        return kClipboardError;
    auto* object = new wxCustomDataObject(FlavourFormat(flavour));
    object->SetData(size, data);
    const bool stored = wxTheClipboard->SetData(object);
    wxTheClipboard->Close();
    return stored ? kClipboardOK : kClipboardError;
}

uint32_t WxWindowPort::GetSize(uint32_t flavour)
{
    std::vector<uint8_t> bytes;
    return ReadFlavour(flavour, &bytes) ? uint32_t(bytes.size()) : 0;
}

int32_t WxWindowPort::Get(void* buffer, uint32_t flavour)
{
    std::vector<uint8_t> bytes;
    if (!ReadFlavour(flavour, &bytes))
        return kClipboardNoFlavour;
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return kClipboardOK;
}

void WxWindowPort::OnPaint(wxPaintEvent& /*event*/)
{
    const auto start = std::chrono::steady_clock::now();
    wxPaintDC dc(mCanvas);
    const wxRegion update = mCanvas->GetUpdateRegion();
    // What this port refreshed only needs its pixels; anything else was exposed and is drawn anew.
    wxRegion exposed = update;
    exposed.Subtract(mRequested);
    mRequested.Subtract(update);
    if ((mRepaintAll || !exposed.IsEmpty()) && mPaintHook) {
        mPainting = true;
        mPaintHook();
        mPainting = false;
        ++mStats.exposes;
    }
    mRepaintAll = false;
    CatchUp();
    mOwed.Subtract(update);
    if (!mOwed.IsEmpty())
        ScheduleFlush();

    wxGraphicsContext* context = dc.GetGraphicsContext();
    auto* cairo = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
    if (cairo && mScreenSurface) {
        // The toolkit has clipped the context to the update region.
        cairo_save(cairo);
        cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cairo, mScreenSurface, 0, 0);
        cairo_paint(cairo);
        cairo_restore(cairo);
    }
    ++mStats.paints;
    mStats.nanoseconds += static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

void WxWindowPort::OnSize(wxSizeEvent& event)
{
    FitSurface();
    RepaintAll();
    event.Skip();
}

void WxWindowPort::OnMouse(wxMouseEvent& event)
{
    // The canvas sits at the frame's client origin, so the positions hold for the frame as well.
    wxMouseEvent forwarded(event);
    forwarded.SetEventObject(mFrame);
    forwarded.SetId(mFrame->GetId());
    if (!mFrame->GetEventHandler()->ProcessEvent(forwarded))
        event.Skip();
}

void WxWindowPort::FitSurface()
{
    const wxSize size = mCanvas->GetClientSize();
    if (mSurface && mSurface->GetWidth() == size.x && mSurface->GetHeight() == size.y)
        return;
    auto surface = std::make_unique<Bitmap>(size.x, size.y);
    surface->Fill(0xFF);
    // Keep what was shown until the owner repaints its views into the new surface.
    if (mSurface)
        mSurface->CopyTo(surface.get(), 0, 0, nullptr);
    mSurface = std::move(surface);

    if (mScreenSurface)
        cairo_surface_destroy(mScreenSurface);
    mScreenSurface = nullptr;
    mScreen.Resize(mSurface->GetWidth(), mSurface->GetHeight());
    if (uint32_t* words = mScreen.Data()) {
        const int stride = mScreen.GetStride() * static_cast<int>(sizeof(uint32_t));
        // The screen image's rows are whole words, which is the stride this format asks for.
        if (stride == cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, mScreen.GetWidth()))
            mScreenSurface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(words),
                                                                 CAIRO_FORMAT_RGB24, mScreen.GetWidth(),
                                                                 mScreen.GetHeight(), stride);
    }
    mOwed.Clear();
    // Caught up by the paint that the resize brings.
    mPending = {0, mSurface->GetWidth(), 0, mSurface->GetHeight()};
    mHasPending = true;
}
