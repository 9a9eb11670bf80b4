#include "controls/cvRegistry.h"

#include "ZEL/PluginGUI.h"
#include "ZEL/View.h"
#include "controls/cvAlphaCanvas.h"
#include "controls/cvCanvas.h"

namespace {

struct Registration {
    const char* name;
    View::Creator creator;
};

// The order is fixed: lookups take the first registration of a name.
const Registration kControls[] = {
    {"cvCanvas", cvCanvas::Create},
    {"cvAlphaCanvas", cvAlphaCanvas::Create},
};

} // namespace

void RegisterCorvaneControls()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterGenericControls();
    for (const Registration& entry : kControls)
        View::RegisterClass(entry.name, entry.creator);
}
