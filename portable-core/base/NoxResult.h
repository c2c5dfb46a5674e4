#pragma once

#include <cstdint>

// The portable core's 32-bit result codes: 0 is success, failures have bit 31
// set. Failures travel as exceptions of type int.

constexpr int32_t kNoxResultNotImplemented = static_cast<int32_t>(0x80004001);
constexpr int32_t kNoxResultInvalidPointer = static_cast<int32_t>(0x80004003);
constexpr int32_t kNoxResultAborted = static_cast<int32_t>(0x80004004);
constexpr int32_t kNoxResultGenericFailure = static_cast<int32_t>(0x80004005);
constexpr int32_t kNoxResultUnexpected = static_cast<int32_t>(0x8000FFFF);
constexpr int32_t kNoxResultOutOfMemory = static_cast<int32_t>(0x8007000E);
constexpr int32_t kNoxResultInvalidArgument = static_cast<int32_t>(0x80070057);
constexpr int32_t kNoxResultExceptionNotHandled = static_cast<int32_t>(0x8007023E);

// Throws a non-zero code unchanged as an int; 0 does nothing.
void NoxThrowResult(int32_t code);
void NoxThrowIfFailed(int32_t code);

// The switch that would suppress throwing; it is never turned on.
bool NoxAreResultExceptionsDisabled();

// A static English text for the code: "Success" for 0, the registered
// provider's name, or "UnknownError".
const char* NoxGetResultName(int32_t code);
