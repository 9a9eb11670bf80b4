/*
 * Holds the tree of views and passes events through it. Mouse events go to the view FindViewAt
 * returns and keys to the one FindFocused returns, while ticks and tracking visit all children and
 * drawing only the visible ones. A parent owns its children; the hovered view is remembered at the
 * root, and focus is a flag in each view, cleared from the root down. A drag starts with
 * SetTracking and advances with each TrackMouse call until the button is up. Changes mostly just
 * set mDirty, which Draw clears.
 */
#include "ZEL/View.h"

#include "ZEL/LayoutRecord.h"
#include "ZEL/ViewOwner.h"
#include "ZEL/iGUI.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

struct Registration {
    std::string className;
    View::Creator creator;
};

// Made on first use, so registration works from any start-up order.
std::vector<Registration>& Registry()
{
    static std::vector<Registration> registry;
    return registry;
}

[[noreturn]] void FailAssertion(const char* file, unsigned line, const char* expression)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", file, line, expression);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

constexpr const char* kViewLibSource = "ZEL/ZEL/ViewLib";
constexpr unsigned kViewCreateLine = 39;

} // namespace

View::View(const LayoutRecord* record, ViewOwner* owner) : mOwner(owner), mRecord(record)
{
    // Without a record the defaults stand: an empty rectangle at 0, id 0, visible.
    if (!record)
        return;
    mLeft = record->left;
    mRight = record->right;
    mTop = record->top;
    mBottom = record->bottom;
    mId = record->id;
    mHidden = record->hidden != 0;
}

View::View(const Rect& rect, ViewOwner* owner)
    : mOwner(owner), mLeft(rect.left), mRight(rect.right), mTop(rect.top), mBottom(rect.bottom)
{
}

View::~View() = default;

void View::RegisterClass(const char* className, Creator creator)
{
    Registry().push_back({className, creator});
}

View* View::Create(const LayoutRecord* record, ViewOwner* owner)
{
    View* view = nullptr;
    for (const Registration& entry : Registry()) {
        // A null record or class name matches nothing, so it ends in the failed assertion below,
        // as does a creator that returns null.
        if (record && record->className && entry.className == record->className) {
            view = entry.creator(record, owner);
            break;
        }
    }
    if (view == nullptr)
        FailAssertion(kViewLibSource, kViewCreateLine, "view != NULL");
    return view;
}

void View::OnMouseMove(int32_t x, int32_t y, iGUI* port)
{
    if (IsHidden())
        return;
    View* found = FindViewAt(x, y);
    // Movement within one view is not reported again. Otherwise the old view hears that the
    // pointer left before the new one hears that it came, and during that first call mHovered
    // still names the old view.
    if (found && found == mHovered)
        return;
    if (mHovered)
        mHovered->SetMouseOver(false, port);
    mHovered = found;
    if (found)
        found->SetMouseOver(true, port);
}

void View::Init(const char* const* /*argv*/, int /*argc*/)
{
}

void View::GetMouseoverText(char* buffer, int size)
{
    if (mRecord && mOwner)
        mOwner->GetParameterName(mRecord->links[0], buffer, size);
}

void View::SetOwner(ViewOwner* owner)
{
    mOwner = owner;
}

int View::GetId() const
{
    return mId;
}

void View::SetId(int id)
{
    mId = id;
}

View* View::FindById(int id)
{
    // The view itself is tested before its children, so with duplicate ids the first in
    // depth-first order wins.
    if (GetId() == id)
        return this;
    for (const auto& child : mChildren) {
        if (View* found = child->FindById(id))
            return found;
    }
    return nullptr;
}

int View::GetNumParams() const
{
    return mNumParams;
}

void View::SetNumParams(int count)
{
    mNumParams = count;
}

bool View::CanReset(int /*link*/) const
{
    return true;
}

void View::SetHidden(bool hide, iGUI* port)
{
    // Hiding a view in mid-drag ends the drag here, without the last Drag call that TrackMouse
    // makes on a release.
    if (!mHidden && hide && mTracking) {
        EndDrag(port);
        mTracking = false;
    }
    mHidden = hide;
    Invalidate();
}

bool View::IsHidden() const
{
    return mHidden;
}

void View::OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port)
{
    if (IsHidden())
        return;
    View* found = FindViewAt(x, y);
    // FindViewAt already returns the deepest view, so the event reaches it in one step. Stopping
    // at this view keeps a plain view from calling itself forever.
    if (found && found != this)
        found->OnMouseButton(x, y, button, down, port);
}

void View::SetMouseOver(bool over, iGUI* port)
{
    mMouseOver = over;
    if (mMouseoverFunctor)
        (*mMouseoverFunctor)(this, port);
}

void View::OnOptionClick(int32_t x, int32_t y, iGUI* port)
{
    if (IsHidden())
        return;
    View* found = FindViewAt(x, y);
    if (!found)
        return;
    // A view that is itself the deepest one at the point asks the owner to reset it by id;
    // otherwise the click is handed on.
    if (found != this)
        found->OnOptionClick(x, y, port);
    else if (mOwner)
        mOwner->ResetAll(GetId());
}

void View::TrackMouse(iGUI* port)
{
    // The size is read again on each pass and an index survives reallocation, so a handler may add
    // children during the loop.
    for (size_t i = 0; i < mChildren.size(); ++i)
        mChildren[i]->TrackMouse(port);
    if (!mTracking)
        return;
    if (port && port->IsMouseButtonDown()) {
        Drag(port);
        return;
    }
    // The button is up: one more Drag takes in the final pointer position before EndDrag.
    Drag(port);
    EndDrag(port);
    mTracking = false;
}

void View::ParameterChanged(int /*link*/)
{
}

void View::OnKey(int key, int modifiers, iGUI* port)
{
    View* focused = FindFocused();
    if (focused && focused != this)
        focused->OnKey(key, modifiers, port);
}

void View::Tick(iGUI* port)
{
    for (size_t i = 0; i < mChildren.size(); ++i)
        mChildren[i]->Tick(port);
}

void View::Drag(iGUI* /*port*/)
{
}

void View::EndDrag(iGUI* /*port*/)
{
}

View* View::GetChild(int index) const
{
    if (index < 0 || size_t(index) >= mChildren.size())
        return nullptr;
    return mChildren[size_t(index)].get();
}

int View::GetNumChildren() const
{
    return static_cast<int>(mChildren.size());
}

void View::AddChild(View* child)
{
    if (!child)
        return;
    // The child must come from new and have no other owner, since the unique_ptr will delete it.
    child->SetParent(this);
    mChildren.emplace_back(child);
}

void View::RemoveChild(View* child)
{
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
        if (it->get() != child)
            continue;
        // The root must not keep pointing into a subtree it no longer holds.
        View* root = Root();
        // Walks up from the hovered view; meeting the child on the way means the hovered view is
        // the child or lies below it.
        for (View* hovered = root->mHovered; hovered; hovered = hovered->GetParent()) {
            if (hovered == child) {
                root->mHovered = nullptr;
                break;
            }
        }
        // Released before the erase, which would otherwise delete the view the caller is to own.
        it->release();
        mChildren.erase(it);
        child->SetParent(nullptr);
        return;
    }
}

void View::SetParent(View* parent)
{
    mParent = parent;
}

View* View::GetParent() const
{
    return mParent;
}

bool View::Contains(int32_t x, int32_t y) const
{
    // A view from 0 to 10 has width 10 but holds 11 positions, so neighbours sharing an edge both
    // contain it.
    return mLeft <= x && x <= mRight && mTop <= y && y <= mBottom;
}

View* View::FindViewAt(int32_t x, int32_t y)
{
    // Children are searched only when the parent holds the point, so a part of a child outside its
    // parent is not found.
    if (IsHidden() || !Contains(x, y))
        return nullptr;
    for (const auto& child : mChildren) {
        if (child->IsHidden())
            continue;
        if (View* found = child->FindViewAt(x, y))
            return found;
    }
    return this;
}

// Unlike Move, this neither marks the view dirty nor shifts its children.
void View::SetRect(const Rect& rect)
{
    mLeft = rect.left;
    mRight = rect.right;
    mTop = rect.top;
    mBottom = rect.bottom;
}

int32_t View::GetWidth() const
{
    return mRight - mLeft;
}

int32_t View::GetHeight() const
{
    return mBottom - mTop;
}

void View::GetRect(Rect* rect) const
{
    *rect = {mLeft, mRight, mTop, mBottom};
}

void View::SetSize(int32_t width, int32_t height)
{
    mRight = mLeft + width;
    mBottom = mTop + height;
}

void View::Move(int32_t dx, int32_t dy)
{
    mLeft += dx;
    mRight += dx;
    mTop += dy;
    mBottom += dy;
    Invalidate();
    // Children keep window coordinates, not offsets from their parent, so each has to move by the
    // same amount.
    for (const auto& child : mChildren)
        child->Move(dx, dy);
}

void View::Draw(iGUI* port)
{
    // A hidden child is skipped here: a control's own Draw paints its rectangle whatever its flag says.
    if (!IsHidden()) {
        for (size_t i = 0; i < mChildren.size(); ++i) {
            if (!mChildren[i]->IsHidden())
                mChildren[i]->Draw(port);
        }
    }
    // Cleared for a hidden view too; SetHidden marks it again when it is shown.
    mDirty = false;
}

void View::Invalidate()
{
    mDirty = true;
}

bool View::IsDirty() const
{
    if (IsHidden())
        return false;
    if (mDirty)
        return true;
    for (const auto& child : mChildren) {
        if (child->IsDirty())
            return true;
    }
    return false;
}

void View::InvalidateTree()
{
    Invalidate();
    for (const auto& child : mChildren)
        child->InvalidateTree();
}

void View::InvalidateAll()
{
    Root()->InvalidateTree();
}

bool View::HasFocus() const
{
    return mFocused;
}

void View::SetFocus(bool focus)
{
    // The order matters: clearing covers this view as well, so it would wipe a flag set before it.
    ClearAllFocus();
    mFocused = focus;
}

void View::ClearFocusTree()
{
    // Only a view that loses the focus is marked dirty here. One that looks different when it
    // gains the focus must mark itself, as TextBox::SetFocus does.
    if (mFocused) {
        mFocused = false;
        Invalidate();
    }
    for (const auto& child : mChildren)
        child->ClearFocusTree();
}

void View::ClearAllFocus()
{
    Root()->ClearFocusTree();
}

View* View::FindFocused()
{
    if (HasFocus())
        return this;
    for (const auto& child : mChildren) {
        if (View* found = child->FindFocused())
            return found;
    }
    return nullptr;
}

View* View::Root()
{
    View* view = this;
    while (view->GetParent())
        view = view->GetParent();
    return view;
}
