/*
 * Drops the reference to the matching dictionary when the iterator dies.
 */
#include "platform/iokit/IOIteratorObject.h"

IOIteratorObject::~IOIteratorObject()
{
    if (mMatching)
        CFRelease(mMatching);
}
