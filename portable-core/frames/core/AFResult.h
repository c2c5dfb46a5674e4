#pragma once

#include <cstdint>

// Result codes of the frame library: 0 for success, the portable core's codes,
// or the library's own failures of facility 0xBF5.
using AFResult = int32_t;

constexpr AFResult kAFResultSpecMustIncludeTraits = static_cast<AFResult>(0x8BF50001);
constexpr AFResult kAFResultRequiresCPUAdapterID = static_cast<AFResult>(0x8BF50002);
constexpr AFResult kAFResultAlreadyMapped = static_cast<AFResult>(0x8BF50003);
constexpr AFResult kAFResultNotMapped = static_cast<AFResult>(0x8BF50004);
constexpr AFResult kAFResultStoreFailedToAssign = static_cast<AFResult>(0x8BF50005);
constexpr AFResult kAFResultTempFrameFailed = static_cast<AFResult>(0x8BF50006);
constexpr AFResult kAFResultCannotDefaultConstruct = static_cast<AFResult>(0x8BF50007);
constexpr AFResult kAFResultDeviceSetMismatch = static_cast<AFResult>(0x8BF50008);
constexpr AFResult kAFResultConstructionDisallowed = static_cast<AFResult>(0x8BF50009);
constexpr AFResult kAFResultBufferConversionFailed = static_cast<AFResult>(0x8BF5000A);
constexpr AFResult kAFResultHardLinkedLookup = static_cast<AFResult>(0x8BF5000B);
constexpr AFResult kAFResultNotMappable = static_cast<AFResult>(0x8BF5000C);
constexpr AFResult kAFResultPixelFormatNotSupported = static_cast<AFResult>(0x8BF5000D);
constexpr AFResult kAFResultLibraryNotInstalled = static_cast<AFResult>(0x8BF5000E);
constexpr AFResult kAFResultIncongruentParameters = static_cast<AFResult>(0x8BF5000F);

// Frame alias and map holds.
// Busy: held in the other direction, or a write request meets a held frame.
constexpr AFResult kAFResultFrameLockBusy = static_cast<AFResult>(0x8BFB0001);
// An exclusive shared request meets a frame that others hold shared.
constexpr AFResult kAFResultFrameLockShared = static_cast<AFResult>(0x8BFB0002);
constexpr AFResult kAFResultFrameLockNoFrame = static_cast<AFResult>(0x8BFB0003);
constexpr AFResult kAFResultFrameLockTimedOut = static_cast<AFResult>(0x8BFB0004);
