/*
 * Pairs each class name with a factory that builds the view from its layout record and owner,
 * returned through the base pointer.
 */
#include "ZEL/ViewClasses.h"

#include "ZEL/Static.h"
#include "ZEL/View.h"

namespace {

View* CreateView(const LayoutRecord* record, ViewOwner* owner)
{
    return new View(record, owner);
}

View* CreateStatic(const LayoutRecord* record, ViewOwner* owner)
{
    return new Static(record, owner);
}

} // namespace

void RegisterViewClasses()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before registering, so a nested call would return at once.
    registered = true;
    View::RegisterClass("View", CreateView);
    View::RegisterClass("Static", CreateStatic);
}
