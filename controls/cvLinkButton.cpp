/*
 * Forwards setup to cvButton and limits option-click to the link of the group now followed.
 */
#include "controls/cvLinkButton.h"

cvLinkButton::cvLinkButton(const LayoutRecord* record, ViewOwner* owner) : cvInputButton(record, owner)
{
}

View* cvLinkButton::Create(const LayoutRecord* record, ViewOwner* owner)
{
    return new cvLinkButton(record, owner);
}

void cvLinkButton::Init(const char* const* argv, int argc)
{
    cvButton::Init(argv, argc);
}

bool cvLinkButton::CanReset(int link) const
{
    // Link 0, the group selection, is refused whatever GroupLink returns.
    return link > 0 && link == GroupLink(GetGroup());
}
