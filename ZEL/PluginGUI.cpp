/*
 * Builds a tree of views from a layout table and keeps it in step with a plugin's parameters. The
 * constructor turns each record into a view and files its links in mLinks, the reverse map from
 * parameter to bound places. Window events pass through Enter, which works on the root with the
 * current port. A view's write goes through FindParameter to the parameter and then to the plugin,
 * whose notice comes back to ParameterChanged and so to the bound views. Decoded bitmaps sit in
 * one process-wide cache, emptied with the last editor.
 */
#include "ZEL/PluginGUI.h"

#include "ZEL/BitmapControl.h"
#include "ZEL/Canvas.h"
#include "ZEL/GUI.h"
#include "ZEL/HSlider.h"
#include "ZEL/Knob.h"
#include "ZEL/LayoutRecord.h"
#include "ZEL/PButton.h"
#include "ZEL/ResourceFile.h"
#include "ZEL/Slider.h"
#include "ZEL/TextBox.h"
#include "ZEL/ViewClasses.h"
#include "ZEL/iGUI.h"

#include <cstring>

namespace {

constexpr char kLineFeed = '\n';

int g_PluginGUICount = 0;

// Owns its bitmaps, in the order of their first request.
std::vector<std::unique_ptr<PluginGUI::NamedBitmap>>& BitmapCache()
{
    // Holding pointers rather than bitmaps keeps the addresses handed out by GetBitmap valid when
    // the vector grows.
    static std::vector<std::unique_ptr<PluginGUI::NamedBitmap>> cache;
    return cache;
}

const std::vector<ParameterLink>& NoLinks()
{
    static const std::vector<ParameterLink> none;
    return none;
}

// Where a name ends under the archive's comparison: its first byte below 32 as a signed byte.
size_t NameLength(const char* name)
{
    size_t length = 0;
    // The signed cast makes bytes from 0x80 up negative, so they end a name just as a line feed or
    // the final zero does; "dial\n64" has length 4.
    while (static_cast<signed char>(name[length]) >= ' ')
        ++length;
    return length;
}

template <class T>
View* Make(const LayoutRecord* record, ViewOwner* owner)
{
    return new T(record, owner);
}

} // namespace

void RegisterGenericControls()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterViewClasses();
    View::RegisterClass("BitmapControl", Make<BitmapControl>);
    View::RegisterClass("PButton", Make<PButton>);
    View::RegisterClass("Canvas", Make<Canvas>);
    View::RegisterClass("HSlider", Make<HSlider>);
    View::RegisterClass("Knob", Make<Knob>);
    View::RegisterClass("Slider", Make<Slider>);
    View::RegisterClass("TextBox", Make<TextBox>);
}

PluginGUI::NamedBitmap::NamedBitmap(const char* name, const uint8_t* image, size_t length)
    : Bitmap(image, length), mName(name ? std::string(name, NameLength(name)) : std::string())
{
}

PluginGUI::PluginGUI(Plugin* plugin, const LayoutRecord* table, int count)
    : mPlugin(plugin), mTable(table), mCount(table && count > 0 ? count : 0)
{
    // Sized once to the plugin's parameter count; BindLinks and GetLinks treat indices beyond it
    // as unbound.
    mLinks.resize(static_cast<size_t>(mPlugin ? mPlugin->GetParameterCount() : 0));
    mViews.assign(static_cast<size_t>(mCount), nullptr);
    for (int i = 0; i < mCount; ++i) {
        const LayoutRecord& record = mTable[i];
        View* view = View::Create(&record, this);
        const int parent = record.parent;
        // A parent must come earlier in the table: a record that names itself or a later one finds
        // a null slot here. If record 3 names parent 5, view 3 becomes an orphan, still bound and
        // updated but not reached by drawing or input, which start at the root.
        if (parent >= 0 && parent < mCount && mViews[static_cast<size_t>(parent)])
            mViews[static_cast<size_t>(parent)]->AddChild(view);
        else if (i == 0)
            mRootOwner.reset(view);
        else
            mOrphans.emplace_back(view);
        InitView(view, record.args);
        BindLinks(view, record, static_cast<uint32_t>(i));
        // The slot is filled last, so a view that asks for its own values during Init finds no
        // parameter and reads 0; real values arrive with UpdateAll.
        mViews[static_cast<size_t>(i)] = view;
    }
    if (mPlugin)
        mPlugin->AddObserver(this);
    ++g_PluginGUICount;
}

PluginGUI::~PluginGUI()
{
    // Comes first so that no parameter change reaches views being destroyed; the plugin outlives
    // the editor.
    if (mPlugin)
        mPlugin->RemoveObserver(this);
    mViews.clear();
    mOrphans.clear();
    mRootOwner.reset();
    // A lent port belongs to its window; only a port of our own is deleted.
    mPort = nullptr;
    mOwnedPort.reset();
    mRetiredPorts.clear();
    mLinks.clear();
    // Runs after this editor's views are gone, as they may still point to shared bitmaps.
    if (--g_PluginGUICount == 0)
        BitmapCache().clear();
}

void PluginGUI::InitView(View* view, const char* args)
{
    std::vector<const char*> pieces;
    if (args && *args) {
        pieces.push_back(args);
        // Pieces point into args and are not cut at the line feed: "a\nb" gives "a\nb" and "b", so
        // a reader must stop at the line feed itself. A trailing line feed adds an empty last
        // piece; null or empty args give none.
        for (const char* c = args; *c; ++c) {
            if (*c == kLineFeed)
                pieces.push_back(c + 1);
        }
    }
    view->Init(pieces.data(), static_cast<int>(pieces.size()));
}

void PluginGUI::BindLinks(View* view, const LayoutRecord& record, uint32_t recordIndex)
{
    uint32_t k = 0;
    // Slots before the end mark count even when their index lies outside the plugin, so link
    // positions stay equal to the record's. For record 4 with links 7 and 2, parameter 7 gets {4,
    // 0}, parameter 2 gets {4, 1}, and the view is told 2.
    for (; k < kLayoutMaxLinks && record.links[k] != kLayoutLinksEnd; ++k) {
        const int32_t index = record.links[k];
        if (index >= 0 && static_cast<size_t>(index) < mLinks.size())
            mLinks[static_cast<size_t>(index)].push_back({recordIndex, k});
    }
    view->SetNumParams(static_cast<int>(k));
}

void PluginGUI::DropOwnedPort()
{
    if (!mOwnedPort)
        return;
    if (mPort == mOwnedPort.get())
        mPort = nullptr;
    // An entry point running further up the stack still holds it.
    if (mEntryDepth > 0)
        mRetiredPorts.push_back(std::move(mOwnedPort));
    // Deletes the port when no entry point is running; after the move above the pointer is already
    // null and this does nothing.
    mOwnedPort.reset();
}

void PluginGUI::SetPort(iGUI* port)
{
    // Setting the editor's own port again must not delete it.
    if (port != mOwnedPort.get())
        DropOwnedPort();
    mPort = port;
    UpdateAll();
}

void PluginGUI::OpenPort(PortWindow* window, InputSource* input, Clipboard* clipboard)
{
    DropOwnedPort();
    mOwnedPort = std::make_unique<GUI>(window, input, clipboard);
    mPort = mOwnedPort.get();
    UpdateAll();
}

void PluginGUI::ClosePort()
{
    DropOwnedPort();
    mPort = nullptr;
}

void PluginGUI::GetSize(int* width, int* height) const
{
    const int w = mCount > 0 ? mTable[0].right - mTable[0].left : 0;
    const int h = mCount > 0 ? mTable[0].bottom - mTable[0].top : 0;
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void PluginGUI::SetOrigin(int x, int y)
{
    View* root = GetRoot();
    if (!root)
        return;
    Rect rect;
    root->GetRect(&rect);
    // Move gets the distance from the present corner, not a position: with record 0 at left 10,
    // the root now at 25 and x = 5, it is 5 + 10 - 25 = -10.
    root->Move(x + mTable[0].left - rect.left, y + mTable[0].top - rect.top);
}

template <class Work>
void PluginGUI::Enter(Work&& work)
{
    // Kept in locals: the work may reach the host, which may take the port back or lend another.
    iGUI* port = mPort;
    View* root = GetRoot();
    if (!port || !root)
        return;
    // Entry points can nest when the work leads back into the editor. The depth makes
    // DropOwnedPort park a port instead of deleting it, and only the outermost call frees the
    // parked ones, after its own EndDraw.
    ++mEntryDepth;
    port->BeginDraw();
    work(root, port);
    port->EndDraw();
    if (--mEntryDepth == 0)
        mRetiredPorts.clear();
}

void PluginGUI::Paint()
{
    Enter([](View* root, iGUI* port) { root->Draw(port); });
}

void PluginGUI::MouseButton(int x, int y, int button, bool down)
{
    Enter([&](View* root, iGUI* port) {
        if (port->IsOptionDown())
            root->OnOptionClick(x, y, port);
        else
            root->OnMouseButton(x, y, button, down, port);
    });
}

void PluginGUI::Key(int key, int modifiers)
{
    Enter([&](View* root, iGUI* port) { root->OnKey(key, modifiers, port); });
}

void PluginGUI::TrackMouse()
{
    Enter([](View* root, iGUI* port) { root->TrackMouse(port); });
}

void PluginGUI::Tick()
{
    Enter([](View* root, iGUI* port) { root->Tick(port); });
}

void PluginGUI::MouseMove(int x, int y)
{
    Enter([&](View* root, iGUI* port) { root->OnMouseMove(x, y, port); });
}

bool PluginGUI::IsDirty() const
{
    const View* root = GetRoot();
    return root && root->IsDirty();
}

View* PluginGUI::GetView(int id) const
{
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and fails.
    if (static_cast<unsigned>(id) >= static_cast<unsigned>(mCount))
        return nullptr;
    return mViews[static_cast<size_t>(id)];
}

const std::vector<ParameterLink>& PluginGUI::GetLinks(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mLinks.size())
        return NoLinks();
    return mLinks[static_cast<size_t>(index)];
}

void PluginGUI::UpdateAll()
{
    const int count = mPlugin ? mPlugin->GetParameterCount() : 0;
    for (int p = 0; p < count; ++p)
        ParameterChanged(p);
}

void PluginGUI::ParameterChanged(int index)
{
    // The lists never change after construction, so a view that writes another parameter while it is
    // told (and so re-enters here) leaves this walk intact.
    const std::vector<ParameterLink>& links = GetLinks(index);
    for (const ParameterLink& place : links) {
        if (View* view = mViews[place.view])
            view->ParameterChanged(static_cast<int>(place.link));
    }
}

Parameter* PluginGUI::FindParameter(int viewId, int link, int* index) const
{
    // The slot limit is tested besides the view's own count, because that count is set through
    // SetNumParams while the record has only kLayoutMaxLinks slots. The index is written only on
    // success.
    const View* view = GetView(viewId);
    if (!view || !mPlugin || link < 0 || link >= view->GetNumParams() ||
        static_cast<size_t>(link) >= kLayoutMaxLinks)
        return nullptr;
    const int32_t p = mTable[viewId].links[static_cast<size_t>(link)];
    Parameter* parameter = mPlugin->GetParameterObject(p);
    if (parameter && index)
        *index = p;
    return parameter;
}

float PluginGUI::GetValue(int viewId, int link)
{
    const Parameter* parameter = FindParameter(viewId, link, nullptr);
    return parameter ? parameter->GetNormalized() : 0.0f;
}

float PluginGUI::GetValueReal(int viewId, int link)
{
    Parameter* parameter = FindParameter(viewId, link, nullptr);
    return parameter ? parameter->GetValue() : 0.0f;
}

void PluginGUI::GetValueText(int viewId, int link, char* buffer, int size)
{
    Parameter* parameter = FindParameter(viewId, link, nullptr);
    if (parameter && buffer)
        parameter->GetValueText(buffer, size);
}

void PluginGUI::SetValue(int viewId, int link, float normalised)
{
    int index = 0;
    Parameter* parameter = FindParameter(viewId, link, &index);
    if (!parameter)
        return;
    // Stored first, then announced, so whoever is told of the change reads the new value. No view
    // is updated directly here, because this editor observes the plugin too.
    parameter->SetNormalized(normalised);
    mPlugin->ParameterChanged(index, true);
}

void PluginGUI::SetValueReal(int viewId, int link, float value)
{
    int index = 0;
    Parameter* parameter = FindParameter(viewId, link, &index);
    if (!parameter)
        return;
    parameter->SetValue(value);
    mPlugin->ParameterChanged(index, true);
}

void PluginGUI::SetValueText(int viewId, int link, const char* text)
{
    int index = 0;
    Parameter* parameter = FindParameter(viewId, link, &index);
    if (!parameter || !text)
        return;
    parameter->SetValueFromText(text, static_cast<int>(std::strlen(text)));
    mPlugin->ParameterChanged(index, true);
}

void PluginGUI::ResetToDefault(int viewId, int link)
{
    int index = 0;
    Parameter* parameter = FindParameter(viewId, link, &index);
    if (!parameter)
        return;
    parameter->SetValue(parameter->GetDefault());
    mPlugin->ParameterChanged(index, true);
}

void PluginGUI::ResetAll(int viewId)
{
    View* view = GetView(viewId);
    if (!view)
        return;
    // Each reset tells the host and the observers on its own.
    for (int k = 0; k < view->GetNumParams(); ++k) {
        // CanReset lets a view keep single links out of a reset of the whole view; ResetToDefault
        // itself does not ask it.
        if (view->CanReset(k))
            ResetToDefault(viewId, k);
    }
}

void PluginGUI::GetParameterName(int index, char* buffer, int size)
{
    if (mPlugin)
        mPlugin->GetParameterName(index, buffer, size);
}

Bitmap* PluginGUI::FindBitmap(const char* name)
{
    return GetBitmap(name);
}

Bitmap* PluginGUI::GetBitmap(const char* name)
{
    if (!name)
        return nullptr;
    auto& cache = BitmapCache();
    for (const auto& bitmap : cache) {
        // Cached names are already cut at their end and CompareNames stops there too, so a request
        // for "dial.bmp\n64" finds the bitmap kept as "dial.bmp".
        if (ResourceFile::CompareNames(bitmap->GetName(), name) == 0)
            return bitmap.get();
    }
    int size = 0;
    const uint8_t* bytes = GetResource(name, &size);
    // A miss is not cached, so a later request for the name searches the archive again.
    if (!bytes)
        return nullptr;
    cache.push_back(std::make_unique<NamedBitmap>(name, bytes, static_cast<size_t>(size)));
    return cache.back().get();
}

const uint8_t* PluginGUI::GetResource(const char* name, int* size)
{
    // Sizes above INT32_MAX count as missing, because the size is handed back as an int.
    const ResourceEntry* entry = name ? g_Resources.Find(name) : nullptr;
    // An entry whose data could not be had is no resource: a size without bytes would be read.
    const uint8_t* data = entry && entry->GetSize() <= static_cast<uint32_t>(INT32_MAX) ? entry->GetData() : nullptr;
    if (size)
        *size = data ? static_cast<int>(entry->GetSize()) : 0;
    return data;
}

int PluginGUI::GetInstanceCount()
{
    return g_PluginGUICount;
}

int PluginGUI::GetCachedBitmapCount()
{
    return static_cast<int>(BitmapCache().size());
}
