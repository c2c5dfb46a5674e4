#pragma once

// Plug-in creation of the IOKit stand-in: a plug-in for a service of the
// simulated USB bus, made for the device or interface user-client type.

#include "platform/iokit/IOCFPlugInInterface.h"
#include "platform/iokit/IOKitLib.h"
#include "platform/iokit/IOUSBLib.h"

// kIOReturnBadArgument for a missing argument; kIOReturnUnsupported when the
// service is not of the type's class or the interface type is not
// kIOCFPlugInInterfaceID; a failure set for the call answers its code.
kern_return_t IOCreatePlugInInterfaceForService(io_service_t service, CFUUIDRef pluginType, CFUUIDRef interfaceType,
                                                IOCFPlugInInterface** plugin, SInt32* score);
// Frees the plug-in; the objects it handed out stay.
kern_return_t IODestroyPlugInInterface(IOCFPlugInInterface* plugin);
