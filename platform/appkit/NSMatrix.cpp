/*
 * Registers the matrix class with NSControl's as its parent.
 */
#include "platform/appkit/NSMatrix.h"

ObjCClass* NSMatrix::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSMatrix", NSControl::Class());
    return sClass;
}
