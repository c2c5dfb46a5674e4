/*
 * Returns the handle reference that the registration held on its service.
 */
#include "platform/iokit/IOInterestNotificationObject.h"

IOInterestNotificationObject::~IOInterestNotificationObject()
{
    if (mService != IO_OBJECT_NULL)
        IOObjectRelease(mService);
}
