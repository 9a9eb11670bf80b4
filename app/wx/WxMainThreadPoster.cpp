#include "app/wx/WxMainThreadPoster.h"

#include <wx/app.h>

void WxMainThreadPoster::Post(std::function<void()> task)
{
    // Queuing an event is safe from any thread; the task runs when the loop next dispatches.
    if (wxTheApp)
        wxTheApp->CallAfter(std::move(task));
}
