/*
 * Registers the NSCell class once, with a null superclass.
 */
#include "platform/appkit/NSCell.h"

ObjCClass* NSCell::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSCell", nullptr);
    return sClass;
}
