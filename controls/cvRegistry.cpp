#include "controls/cvRegistry.h"

#include "ZEL/PluginGUI.h"
#include "ZEL/View.h"
#include "controls/cvAlphaCanvas.h"
#include "controls/cvADATTray.h"
#include "controls/cvCanvas.h"
#include "controls/cvTray5.h"
#include "controls/cvTray6.h"

namespace {

struct Registration {
    const char* name;
    View::Creator creator;
};

// The order is fixed: lookups take the first registration of a name.
const Registration kControls[] = {
    {"cvTray5", cvTray5::Create},
    {"cvTray6", cvTray6::Create},
    {"cvCanvas", cvCanvas::Create},
    {"cvAlphaCanvas", cvAlphaCanvas::Create},
    {"cvADATTray", cvADATTray::Create},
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
