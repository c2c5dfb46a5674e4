#pragma once

#include <cstdint>

// The value type of a named property; the codes are part of every property
// change record.
enum KVCPropertyType : int32_t {
    KVCPropertyTypeNone = 0,
    KVCPropertyTypeInteger = 1,  // signed 64-bit integer
    KVCPropertyTypeDouble = 2,   // 64-bit floating point
    KVCPropertyTypeString = 3,
    KVCPropertyTypeJSON = 4,     // a string holding JSON text
    KVCPropertyTypeSize = 5,     // KTCSizeInteger
    KVCPropertyTypeBool = 6,
    KVCPropertyTypeData = 7,     // byte vector
    KVCPropertyTypeObserver = 8, // carries observers only, no value
};

enum KVCPropertyAccess : int32_t {
    KVCPropertyAccessReadWrite = 0,
    KVCPropertyAccessReadOnly = 1,
    KVCPropertyAccessWriteOnly = 2,
};

// "None", "Integer", ... "Observer"; the empty text (and an assertion report)
// for a code outside 0 to 8.
const char* KVCPropertyTypeName(int32_t type);
