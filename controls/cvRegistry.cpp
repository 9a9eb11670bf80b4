#include "controls/cvRegistry.h"

#include "ZEL/PluginGUI.h"
#include "ZEL/View.h"
#include "controls/cvAlphaCanvas.h"
#include "controls/cvADATTray.h"
#include "controls/cvCanvas.h"
#include "controls/cvKnob.h"
#include "controls/cvKnob4.h"
#include "controls/cvKnob5.h"
#include "controls/cvTray5.h"
#include "controls/cvTray6.h"

namespace {

struct Registration {
    const char* name;
    View::Creator creator;
};

// The order is fixed: lookups take the first registration of a name.
const Registration kControls[] = {
    {"cvKnob", cvKnob::Create},
    {"cvKnob4", cvKnob4::Create},
    {"cvKnob5", cvKnob5::Create},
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
