/*
 * Supplies the factory for a cvButton toggle whose behaviour comes from AlphaToggle.
 */
#include "controls/cvAlphaButton.h"

View* cvAlphaButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvAlphaButton(record, owner);
}
