#pragma once

// The USB user-client interfaces of the IOKit stand-in: the identifiers of
// the plug-in types and interfaces, the USB records and the device and
// interface objects a plug-in hands out.

#include "platform/corefoundation/CFUUID.h"
#include "platform/iokit/IOKitLib.h"

#include <cstdint>

using UInt8 = uint8_t;
using UInt16 = uint16_t;
using UInt32 = uint32_t;
using UInt64 = uint64_t;
using SInt32 = int32_t;
using HRESULT = int32_t;
using ULONG = uint32_t;
using LPVOID = void*;
using REFIID = CFUUIDBytes;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80000004);

inline constexpr const char* kIOUSBDeviceClassName = "IOUSBDevice";
inline constexpr const char* kIOUSBInterfaceClassName = "IOUSBInterface";
inline constexpr const char* kUSBVendorID = "idVendor";
inline constexpr const char* kUSBProductID = "idProduct";
inline constexpr const char* kUSBDevicePropertyLocationID = "locationID";

inline constexpr UInt16 kIOUSBFindInterfaceDontCare = 0xFFFF;
inline constexpr IOReturn kIOUSBPipeStalled = static_cast<IOReturn>(0xE000404F);
inline constexpr IOReturn kIOReturnAborted = static_cast<IOReturn>(0xE00002EB);
inline constexpr IOReturn kIOReturnUnderrun = static_cast<IOReturn>(0xE00002E7);
inline constexpr IOReturn kIOReturnIsoTooOld = static_cast<IOReturn>(0xE00002EE);
inline constexpr IOReturn kIOUSBNotSent2Err = static_cast<IOReturn>(0xE000400E);
inline constexpr IOReturn kIOUSBTransactionTimeout = static_cast<IOReturn>(0xE0004051);

// Completion of an asynchronous transfer: the reference given at submission,
// the status and one argument (bytes moved, or the isochronous frame list).
using IOAsyncCallback1 = void (*)(void* refcon, IOReturn result, void* arg0);

// One frame of an isochronous transfer.
struct IOUSBIsocFrame {
    IOReturn frStatus = 0;
    UInt16 frReqCount = 0;
    UInt16 frActCount = 0;
};

enum : UInt8 {
    kUSBDeviceSpeedLow = 0,
    kUSBDeviceSpeedFull = 1,
    kUSBDeviceSpeedHigh = 2,
    kUSBDeviceSpeedSuper = 3,
};

// The plug-in types and interfaces.
CFUUIDRef IOUSBDeviceUserClientTypeID();
CFUUIDRef IOUSBInterfaceUserClientTypeID();
CFUUIDRef IOCFPlugInInterfaceID();
CFUUIDRef IOUSBDeviceInterfaceID();
CFUUIDRef IOUSBInterfaceInterfaceID();
#define kIOUSBDeviceUserClientTypeID IOUSBDeviceUserClientTypeID()
#define kIOUSBInterfaceUserClientTypeID IOUSBInterfaceUserClientTypeID()
#define kIOCFPlugInInterfaceID IOCFPlugInInterfaceID()
#define kIOUSBDeviceInterfaceID IOUSBDeviceInterfaceID()
#define kIOUSBInterfaceInterfaceID IOUSBInterfaceInterfaceID()

struct IOUSBConfigurationDescriptor {
    UInt8 bLength = 9;
    UInt8 bDescriptorType = 2;
    UInt16 wTotalLength = 9;
    UInt8 bNumInterfaces = 0;
    UInt8 bConfigurationValue = 0;
    UInt8 iConfiguration = 0;
    UInt8 bmAttributes = 0x80;
    UInt8 MaxPower = 0;
};
using IOUSBConfigurationDescriptorPtr = IOUSBConfigurationDescriptor*;

struct IOUSBFindInterfaceRequest {
    UInt16 bInterfaceClass = kIOUSBFindInterfaceDontCare;
    UInt16 bInterfaceSubClass = kIOUSBFindInterfaceDontCare;
    UInt16 bInterfaceProtocol = kIOUSBFindInterfaceDontCare;
    UInt16 bAlternateSetting = kIOUSBFindInterfaceDontCare;
};

// A control request on the default pipe; wLenDone receives the bytes moved.
struct IOUSBDevRequest {
    UInt8 bmRequestType = 0;
    UInt8 bRequest = 0;
    UInt16 wValue = 0;
    UInt16 wIndex = 0;
    UInt16 wLength = 0;
    void* pData = nullptr;
    UInt32 wLenDone = 0;
};

// A control request with its two timeouts in milliseconds.
struct IOUSBDevRequestTO {
    UInt8 bmRequestType = 0;
    UInt8 bRequest = 0;
    UInt16 wValue = 0;
    UInt16 wIndex = 0;
    UInt16 wLength = 0;
    void* pData = nullptr;
    UInt32 wLenDone = 0;
    UInt32 noDataTimeout = 0;
    UInt32 completionTimeout = 0;
};

enum : UInt8 {
    kUSBRqGetDescriptor = 6,
    kUSBStringDesc = 3,
};
