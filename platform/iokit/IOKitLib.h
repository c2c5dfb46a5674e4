#pragma once

// The registry calls of the IOKit stand-in. Objects are numbered handles
// with their own retain counts; every handle a call gives out is released by
// the caller with IOObjectRelease.

#include "platform/corefoundation/CFBase.h"
#include "platform/corefoundation/CFDictionary.h"

#include <cstdint>

using kern_return_t = int32_t;
using IOReturn = kern_return_t;
using mach_port_t = uint32_t;
using io_object_t = uint32_t;
using io_registry_entry_t = io_object_t;
using io_service_t = io_object_t;
using IOOptionBits = uint32_t;

inline constexpr kern_return_t KERN_SUCCESS = 0;
inline constexpr IOReturn kIOReturnSuccess = 0;
inline constexpr IOReturn kIOReturnError = static_cast<IOReturn>(0xE00002BC);
inline constexpr IOReturn kIOReturnBadArgument = static_cast<IOReturn>(0xE00002C2);
inline constexpr IOReturn kIOReturnNotFound = static_cast<IOReturn>(0xE00002F0);
inline constexpr mach_port_t kIOMainPortDefault = 0;
inline constexpr mach_port_t kIOMasterPortDefault = 0;
inline constexpr io_object_t IO_OBJECT_NULL = 0;

// A matching dictionary for the entry with that registry entry ID
// ("IORegistryEntryID"); the caller owns it.
CFMutableDictionaryRef IORegistryEntryIDMatching(uint64_t entryID);
// The first entry that matches, or IO_OBJECT_NULL. Consumes one reference of
// matching, as the system's call does.
io_service_t IOServiceGetMatchingService(mach_port_t mainPort, CFDictionaryRef matching);
// A new dictionary with a copy of the entry's properties; the caller owns it.
kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry, CFMutableDictionaryRef* properties,
                                                CFAllocatorRef allocator, IOOptionBits options);
kern_return_t IORegistryEntryGetRegistryEntryID(io_registry_entry_t entry, uint64_t* entryID);
kern_return_t IOObjectRetain(io_object_t object);
kern_return_t IOObjectRelease(io_object_t object);
