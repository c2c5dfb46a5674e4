/*
 * Registers the NSBox class once, on first use, below NSView.
 */
#include "platform/appkit/NSBox.h"

ObjCClass* NSBox::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSBox", NSView::Class());
    return sClass;
}
