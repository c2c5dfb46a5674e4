#pragma once

#include "platform/metal/MTLPixelFormat.h"

// The Metal data types the shader configuration names (the platform's
// enumeration values).
enum MetalDataType : int {
    kMetalDataTypeNone = 0,
    kMetalDataTypeFloat = 3,
    kMetalDataTypeHalf = 16,
    kMetalDataTypeInt = 29,
    kMetalDataTypeUInt = 33,
    kMetalDataTypeShort = 37,
    kMetalDataTypeUShort = 41,
    kMetalDataTypeChar = 45,
    kMetalDataTypeUChar = 49,
    kMetalDataTypeBool = 53,
};

// The type a shader reads a texel of the format as; storage receives the
// type the texel is stored as. Float for every normalised or float format.
MetalDataType GetMetalTexelDataType(MTLPixelFormat format, MetalDataType* storage);
// The shading-language name of the types 3 to 56 ("float" ... "bool4"); null
// for the matrices without a name here and outside that range.
const char* GetMetalDataTypeName(int type);
// The largest value of an unsigned integer type (2^32 for UInt), the most
// negative one of a signed type, 1 for Float, Half and Bool, 0 otherwise.
double GetMetalDataTypeRange(int type);
// The factor that carries a value of one type's range into the other's.
double GetMetalDataTypeScale(int from, int to);
double GetMetalPixelFormatScale(MTLPixelFormat from, MTLPixelFormat to);
