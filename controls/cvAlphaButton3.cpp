/*
 * Supplies the factory for the ganged toggle, AlphaToggle over cvButton3.
 */
#include "controls/cvAlphaButton3.h"

View* cvAlphaButton3::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvAlphaButton3(record, owner);
}
