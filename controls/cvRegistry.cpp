/*
 * Fills the class table that turns a control name from a layout into an object. Each row of
 * kControls pairs a name with the static Create function of its class, and RegisterCorvaneControls
 * hands the rows to View::RegisterClass one by one after the generic controls. A new control needs
 * its header included here and a row of its own, else its name is not registered by this table.
 */
#include "controls/cvRegistry.h"

#include "ZEL/PluginGUI.h"
#include "ZEL/View.h"
#include "controls/cvADATTray.h"
#include "controls/cvAlphaButton.h"
#include "controls/cvAlphaButton3.h"
#include "controls/cvAlphaCanvas.h"
#include "controls/cvButton.h"
#include "controls/cvButton3.h"
#include "controls/cvCanvas.h"
#include "controls/cvExtLed.h"
#include "controls/cvExtLed2.h"
#include "controls/cvFXLed.h"
#include "controls/cvHSlider.h"
#include "controls/cvInputButton.h"
#include "controls/cvInputMixTabButton.h"
#include "controls/cvIsXLButton.h"
#include "controls/cvKnob.h"
#include "controls/cvKnob4.h"
#include "controls/cvKnob5.h"
#include "controls/cvLinkButton.h"
#include "controls/cvLockDisplay.h"
#include "controls/cvLogoButton.h"
#include "controls/cvPushButton.h"
#include "controls/cvRateLed.h"
#include "controls/cvADATButton.h"
#include "controls/cvSyncButton.h"
#include "controls/cvTextButton.h"
#include "controls/cvTray5.h"
#include "controls/cvTray6.h"
#include "controls/cvVSlider.h"
#include "controls/cvVSlider2.h"

namespace {

// One row of the table: for example, the name "cvKnob5" leads to cvKnob5::Create, which returns a
// new cvKnob5 for the given record and owner.
struct Registration {
    // Matched as text, so it must stay as the layouts spell it even if the C++ class is renamed.
    const char* name;
    View::Creator creator;
};

// The order is fixed: lookups take the first registration of a name.
const Registration kControls[] = {
    {"cvKnob", cvKnob::Create},
    {"cvKnob4", cvKnob4::Create},
    {"cvKnob5", cvKnob5::Create},
    {"cvHSlider", cvHSlider::Create},
    {"cvVSlider", cvVSlider::Create},
    {"cvVSlider2", cvVSlider2::Create},
    {"cvTextButton", cvTextButton::Create},
    {"cvSyncButton", cvSyncButton::Create},
    {"cvIsXLButton", cvIsXLButton::Create},
    {"cvButton", cvButton::Create},
    {"cvButton3", cvButton3::Create},
    {"cvPushButton", cvPushButton::Create},
    {"cvTray5", cvTray5::Create},
    {"cvTray6", cvTray6::Create},
    {"cvCanvas", cvCanvas::Create},
    {"cvAlphaCanvas", cvAlphaCanvas::Create},
    {"cvExtLed", cvExtLed::Create},
    {"cvExtLed2", cvExtLed2::Create},
    {"cvRateLed", cvRateLed::Create},
    {"cvLogoButton", cvLogoButton::Create},
    {"cvFXLed", cvFXLed::Create},
    {"cvAlphaButton", cvAlphaButton::Create},
    {"cvAlphaButton3", cvAlphaButton3::Create},
    {"cvADATTray", cvADATTray::Create},
    {"cvADATButton", cvADATButton::Create},
    {"cvLockDisplay", cvLockDisplay::Create},
    {"cvInputButton", cvInputButton::Create},
    {"cvInputMixTabButton", cvInputMixTabButton::Create},
    {"cvLinkButton", cvLinkButton::Create},
};

} // namespace

void RegisterCorvaneControls()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a call made during registration returns at once and does not
    // register the names twice.
    registered = true;
    // The names in kControls are all different, so order matters only against this call: a generic
    // control with the same name as a row would be found first.
    RegisterGenericControls();
    for (const Registration& entry : kControls)
        View::RegisterClass(entry.name, entry.creator);
}
