/*
 * Sends a button's action on a click, unless it is hidden.
 */
#include "platform/appkit/NSButton.h"

bool NSButton::performClick()
{
    return !isHidden() && sendAction();
}

ObjCClass* NSButton::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSButton", NSControl::Class());
    return sClass;
}
