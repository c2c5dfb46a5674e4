/*
 * Registers an Objective-C class on first call, then returns that pointer.
 */
#include "portable-core/frames/metal/LocalMetalIDClass.h"

#include "platform/objc/ObjCClass.h"

ObjCClass* LocalMetalIDClass()
{
    static ObjCClass* const sClass = ObjCClass::Register("LocalMetalIDClass", nullptr);
    return sClass;
}
