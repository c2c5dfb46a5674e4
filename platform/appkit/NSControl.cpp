/*
 * Sends a control's action to its target while that is alive, otherwise along the responder chain,
 * starting at the control itself.
 */
#include "platform/appkit/NSControl.h"

bool NSControl::sendAction()
{
    if (!mEnabled || mAction.empty())
        return false;
    id self = shared_from_this();
    if (id to = target())
        return to->performSelector(mAction, {self});
    return tryToPerform(mAction, self);
}

ObjCClass* NSControl::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSControl", NSView::Class());
    return sClass;
}
