// A rectangle of a window layout with its child views; routes input, hover, drags, keys, ticks and drawing.
#pragma once

#include "ZEL/Rect.h"

#include <cstdint>
#include <memory>
#include <vector>

class iGUI;
class ViewOwner;
struct LayoutRecord;

class View {
public:
    // Told when the pointer enters or leaves a view; reads View::IsMouseOver.
    class MouseoverFunctorBase {
    public:
        virtual ~MouseoverFunctorBase() = default;
        virtual void operator()(View* /*view*/, iGUI* /*port*/) {}
    };

    template <class T>
    class MouseoverFunctor : public MouseoverFunctorBase {
    public:
        using Member = void (T::*)(View*, iGUI*);
        MouseoverFunctor(T* object, Member member) : mObject(object), mMember(member) {}
        void operator()(View* view, iGUI* port) override { (mObject->*mMember)(view, port); }

    private:
        T* mObject; // not owned
        Member mMember;
    };

    // Makes a view of `record`'s class.
    using Creator = View* (*)(const LayoutRecord* record, ViewOwner* owner);

    // The record (not owned) gives rectangle, id and hidden flag, and must outlive the view.
    View(const LayoutRecord* record, ViewOwner* owner);
    // A view without a record: id 0, visible.
    View(const Rect& rect, ViewOwner* owner);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Appends to the process-wide registry; lookups take the first registration of a name.
    static void RegisterClass(const char* className, Creator creator);
    // A view of the record's class; an unregistered class is a fault of the build and ends the program.
    static View* Create(const LayoutRecord* record, ViewOwner* owner);

    // The pointer entered or left a view: called on the root only.
    void OnMouseMove(int32_t x, int32_t y, iGUI* port);
    template <class T>
    void SetMouseoverFunctor(T* object, typename MouseoverFunctor<T>::Member member)
    {
        mMouseoverFunctor = std::make_unique<MouseoverFunctor<T>>(object, member);
    }

    ViewOwner* GetOwner() const { return mOwner; }
    const LayoutRecord* GetRecord() const { return mRecord; }
    bool IsMouseOver() const { return mMouseOver; }
    bool IsTracking() const { return mTracking; }
    // A control starts following a drag on a press.
    void SetTracking(bool tracking) { mTracking = tracking; }
    View* GetHovered() const { return mHovered; }

    // argv pieces end at their first byte below 32; they are valid during the call only.
    virtual void Init(const char* const* argv, int argc);
    virtual void GetMouseoverText(char* buffer, int size);
    virtual void SetOwner(ViewOwner* owner);
    virtual int GetId() const;
    virtual void SetId(int id);
    virtual View* FindById(int id);
    virtual int GetNumParams() const;
    virtual void SetNumParams(int count);
    virtual bool CanReset(int link) const;
    virtual void SetHidden(bool hide, iGUI* port);
    virtual bool IsHidden() const;
    virtual void OnMouseButton(int32_t x, int32_t y, int button, bool down, iGUI* port);
    virtual void SetMouseOver(bool over, iGUI* port);
    virtual void OnOptionClick(int32_t x, int32_t y, iGUI* port);
    virtual void TrackMouse(iGUI* port);
    virtual void ParameterChanged(int link);
    virtual void OnKey(int key, int modifiers, iGUI* port);
    virtual void Tick(iGUI* port);
    virtual void Drag(iGUI* port);
    virtual void EndDrag(iGUI* port);
    virtual View* GetChild(int index) const;
    virtual int GetNumChildren() const;
    // Takes ownership.
    virtual void AddChild(View* child);
    // Gives ownership back to the caller.
    virtual void RemoveChild(View* child);
    virtual void SetParent(View* parent);
    virtual View* GetParent() const;
    // All four edges count as inside.
    virtual bool Contains(int32_t x, int32_t y) const;
    // The deepest visible view holding the point; among overlapping siblings the earlier one.
    virtual View* FindViewAt(int32_t x, int32_t y);
    virtual void SetRect(const Rect& rect);
    virtual int32_t GetWidth() const;
    virtual int32_t GetHeight() const;
    virtual void GetRect(Rect* rect) const;
    virtual void SetSize(int32_t width, int32_t height);
    virtual void Move(int32_t dx, int32_t dy);
    // Children in list order, so later ones paint over earlier ones.
    virtual void Draw(iGUI* port);
    virtual void Invalidate();
    // A hidden view is never dirty, nor anything under it.
    virtual bool IsDirty() const;
    virtual void InvalidateTree();
    virtual void InvalidateAll();
    virtual bool HasFocus() const;
    // Focus is exclusive within a tree.
    virtual void SetFocus(bool focus);
    virtual void ClearFocusTree();
    virtual void ClearAllFocus();
    virtual View* FindFocused();

protected:
    ViewOwner* mOwner = nullptr; // not owned
    bool mDirty = true;
    int32_t mLeft = 0;
    int32_t mRight = 0;
    int32_t mTop = 0;
    int32_t mBottom = 0;
    int32_t mId = 0;
    const LayoutRecord* mRecord = nullptr; // not owned

private:
    View* Root();

    std::vector<std::unique_ptr<View>> mChildren;
    View* mParent = nullptr;      // not owned
    int32_t mNumParams = 0;
    View* mHovered = nullptr;     // not owned
    bool mFocused = false;
    bool mTracking = false;
    bool mHidden = false;
    bool mMouseOver = false;
    std::unique_ptr<MouseoverFunctorBase> mMouseoverFunctor;
};
