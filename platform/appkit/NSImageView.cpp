/*
 * Registers the image view's class with NSControl's as its parent.
 */
#include "platform/appkit/NSImageView.h"

ObjCClass* NSImageView::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSImageView", NSControl::Class());
    return sClass;
}
