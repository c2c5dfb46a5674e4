#pragma once

// The registry calls of the IOKit stand-in. Objects (registry entries,
// iterators, notifications) are numbered handles with their own retain
// counts; every handle a call gives out is released by the caller with
// IOObjectRelease. Notifications reach their callbacks through a
// notification port's run-loop source, on the thread that runs that loop.

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFRunLoop.h"

#include <cstdint>

using kern_return_t = int32_t;
using IOReturn = kern_return_t;
using mach_port_t = uint32_t;
using io_object_t = uint32_t;
using io_registry_entry_t = io_object_t;
using io_service_t = io_object_t;
using io_iterator_t = io_object_t;
using IOOptionBits = uint32_t;
using natural_t = uint32_t;
using io_name_t = char[128];

inline constexpr kern_return_t KERN_SUCCESS = 0;
inline constexpr IOReturn kIOReturnSuccess = 0;
inline constexpr IOReturn kIOReturnError = static_cast<IOReturn>(0xE00002BC);
inline constexpr IOReturn kIOReturnNoMemory = static_cast<IOReturn>(0xE00002BD);
inline constexpr IOReturn kIOReturnNoResources = static_cast<IOReturn>(0xE00002BE);
inline constexpr IOReturn kIOReturnBadArgument = static_cast<IOReturn>(0xE00002C2);
inline constexpr IOReturn kIOReturnUnsupported = static_cast<IOReturn>(0xE00002C7);
inline constexpr IOReturn kIOReturnNoDevice = static_cast<IOReturn>(0xE00002C0);
inline constexpr IOReturn kIOReturnExclusiveAccess = static_cast<IOReturn>(0xE00002C5);
inline constexpr IOReturn kIOReturnNotOpen = static_cast<IOReturn>(0xE00002CD);
inline constexpr IOReturn kIOReturnNotFound = static_cast<IOReturn>(0xE00002F0);
inline constexpr mach_port_t kIOMainPortDefault = 0;
inline constexpr mach_port_t kIOMasterPortDefault = 0;
inline constexpr io_object_t IO_OBJECT_NULL = 0;

// Messages of general-interest notifications.
inline constexpr natural_t kIOMessageServiceIsTerminated = 0xE0000010;
inline constexpr natural_t kIOMessageServiceIsSuspended = 0xE0000020;
inline constexpr natural_t kIOMessageServiceIsResumed = 0xE0000030;

inline constexpr const char* kIOFirstMatchNotification = "IOServiceFirstMatch";
inline constexpr const char* kIOGeneralInterest = "IOGeneralInterest";
// The key of a matching dictionary that names the class.
inline constexpr const char* kIOProviderClassKey = "IOProviderClass";

class IONotificationPortObject;
using IONotificationPortRef = IONotificationPortObject*;

// Called with the iterator of the newly matched services; the services wait
// in it until the callback (or anyone) drains it, which arms the next call.
using IOServiceMatchingCallback = void (*)(void* refcon, io_iterator_t iterator);
using IOServiceInterestCallback = void (*)(void* refcon, io_service_t service, natural_t messageType,
                                           void* messageArgument);

// A matching dictionary for the entry with that registry entry ID
// ("IORegistryEntryID"); the caller owns it.
CFMutableDictionaryRef IORegistryEntryIDMatching(uint64_t entryID);
// A matching dictionary for entries of a class ("IOProviderClass"); further
// keys added to it must equal the entry's properties. The caller owns it;
// null for a null name.
CFMutableDictionaryRef IOServiceMatching(const char* name);
// The first entry that matches, or IO_OBJECT_NULL. Consumes one reference of
// matching, as the system's call does.
io_service_t IOServiceGetMatchingService(mach_port_t mainPort, CFDictionaryRef matching);
// An iterator over every matching entry, in the order they appeared.
// Consumes one reference of matching.
kern_return_t IOServiceGetMatchingServices(mach_port_t mainPort, CFDictionaryRef matching, io_iterator_t* existing);
// The next object (a new handle the caller releases), or IO_OBJECT_NULL at the end.
io_object_t IOIteratorNext(io_iterator_t iterator);

// A new dictionary with a copy of the entry's properties; the caller owns it.
kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry, CFMutableDictionaryRef* properties,
                                                CFAllocatorRef allocator, IOOptionBits options);
kern_return_t IORegistryEntryGetRegistryEntryID(io_registry_entry_t entry, uint64_t* entryID);
// The entry's name, cut to 127 bytes, zero-terminated.
kern_return_t IORegistryEntryGetName(io_registry_entry_t entry, io_name_t name);
kern_return_t IOObjectRetain(io_object_t object);
kern_return_t IOObjectRelease(io_object_t object);

IONotificationPortRef IONotificationPortCreate(mach_port_t mainPort);
// Ends every delivery through the port, waiting or future, and frees it.
void IONotificationPortDestroy(IONotificationPortRef port);
// The port's source, owned by the port.
CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef port);
// Registers for entries that appear from now on ("IOServiceFirstMatch"). The
// iterator holds the entries already present and must be drained once to
// arm the callback. Releasing the iterator ends the registration. Consumes
// one reference of matching.
kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef port, const char* notificationType,
                                               CFDictionaryRef matching, IOServiceMatchingCallback callback,
                                               void* refCon, io_iterator_t* notification);
// Registers for the service's messages ("IOGeneralInterest"), among them
// kIOMessageServiceIsTerminated when it goes away. The registration keeps
// the service; releasing the notification object ends it.
kern_return_t IOServiceAddInterestNotification(IONotificationPortRef port, io_service_t service,
                                               const char* interestType, IOServiceInterestCallback callback,
                                               void* refCon, io_object_t* notification);
