/*
 * CallAfter queues the task on the application object, which runs it later.
 */
#include "platform/wx/WxMainThreadPoster.h"

#include <wx/app.h>

void WxMainThreadPoster::Post(std::function<void()> task)
{
    if (wxTheApp)
        wxTheApp->CallAfter(std::move(task));
}
