#include "ZEL/wx/WxWindowPort.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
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

} // namespace

WxWindowPort::WxWindowPort(wxWindow* window) : mWindow(window)
{
    mWindow->SetBackgroundStyle(wxBG_STYLE_PAINT);
    mWindow->Bind(wxEVT_PAINT, &WxWindowPort::OnPaint, this);
    mWindow->Bind(wxEVT_SIZE, &WxWindowPort::OnSize, this);
    FitSurface();
}

WxWindowPort::~WxWindowPort()
{
    mWindow->Unbind(wxEVT_PAINT, &WxWindowPort::OnPaint, this);
    mWindow->Unbind(wxEVT_SIZE, &WxWindowPort::OnSize, this);
}

void WxWindowPort::SurfaceChanged(const Rect& area)
{
    // A refresh asked for inside the paint handler would start the next paint, and so on for ever.
    if (mPainting)
        return;
    mWindow->RefreshRect(wxRect(area.left, area.top, area.right - area.left, area.bottom - area.top), false);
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
    const wxPoint client = mWindow->ScreenToClient(wxGetMouseState().GetPosition());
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
    wxPaintDC dc(mWindow);
    mPainting = true;
    if (mPaintHook)
        mPaintHook();
    mPainting = false;
    if (!mSurface || !mSurface->IsValid())
        return;
    wxRect box = mWindow->GetUpdateRegion().GetBox();
    box.Intersect(wxRect(0, 0, mSurface->GetWidth(), mSurface->GetHeight()));
    if (box.IsEmpty())
        return;
    wxImage image(box.width, box.height, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x, rgb += 3) {
            const uint32_t pixel = mSurface->GetPixel(box.x + x, box.y + y);
            rgb[0] = uint8_t(pixel >> 16);
            rgb[1] = uint8_t(pixel >> 8);
            rgb[2] = uint8_t(pixel);
        }
    }
    dc.DrawBitmap(wxBitmap(image), box.x, box.y, false);
}

void WxWindowPort::OnSize(wxSizeEvent& event)
{
    FitSurface();
    mWindow->Refresh(false);
    event.Skip();
}

void WxWindowPort::FitSurface()
{
    const wxSize size = mWindow->GetClientSize();
    if (mSurface && mSurface->GetWidth() == size.x && mSurface->GetHeight() == size.y)
        return;
    auto surface = std::make_unique<Bitmap>(size.x, size.y);
    surface->Fill(0xFF);
    // Keep what was shown until the owner repaints its views into the new surface.
    if (mSurface)
        mSurface->CopyTo(surface.get(), 0, 0, nullptr);
    mSurface = std::move(surface);
}
