/*
 * Maps Metal pixel formats to the scalar types their texels are stored and read as, and computes
 * the factor between two types' value ranges. A format's scale goes through its storage type, then
 * that type's range, then the ratio of the two ranges. Normalised and floating-point formats count
 * as float with range 1.
 */
#include "portable-core/frames/metal/MetalDataTypes.h"

namespace {

// Names of the data types 3 to 56, in order; null where the system gives none.
const char* const kTypeNames[] = {
    "float",    "float2",  "float3", "float4",   "float2x2", "float2x3", "float2x4", nullptr,   "float3x3",
    "float3x4", nullptr,   nullptr,  "float4x4", "half",     "half2",    "half3",    "half4",   "half2x2",
    "half2x3",  "half2x4", nullptr,  "half3x3",  "half3x4",  nullptr,    nullptr,    "half4x4", "int",
    "int2",     "int3",    "int4",   "uint",     "uint2",    "uint3",    "uint4",    "short",   "short2",
    "short3",   "short4",  "ushort", "ushort2",  "ushort3",  "ushort4",  "char",     "char2",   "char3",
    "char4",    "uchar",   "uchar2", "uchar3",   "uchar4",   "bool",     "bool2",    "bool3",   "bool4",
};

constexpr int kFirstNamedType = 3;
constexpr int kLastNamedType = 56;
// 56 - 3 + 1 = 54 entries; adding or dropping a name without moving the bounds stops the build.
static_assert(sizeof(kTypeNames) / sizeof(kTypeNames[0]) == kLastNamedType - kFirstNamedType + 1);

}  // namespace

MetalDataType GetMetalTexelDataType(MTLPixelFormat format, MetalDataType* storage)
{
    MetalDataType read = kMetalDataTypeFloat;
    MetalDataType stored = kMetalDataTypeFloat;
    switch (static_cast<int>(format)) {
    case 13:
    case 33:
    case 73:
        // Texels stored in 8 bits are read as 16-bit integers; in the later groups both types are
        // the same.
        read = kMetalDataTypeUShort;
        stored = kMetalDataTypeUChar;
        break;
    case 14:
    case 34:
    case 74:
        read = kMetalDataTypeShort;
        stored = kMetalDataTypeChar;
        break;
    case 23:
    case 63:
    case 113:
    case 91:
        read = stored = kMetalDataTypeUShort;
        break;
    case 24:
    case 64:
    case 114:
        read = stored = kMetalDataTypeShort;
        break;
    case 53:
    case 103:
    case 123:
        read = stored = kMetalDataTypeUInt;
        break;
    case 54:
    case 104:
    case 124:
        read = stored = kMetalDataTypeInt;
        break;
    default:
        break;
    }
    if (storage)
        *storage = stored;
    return read;
}

const char* GetMetalDataTypeName(int type)
{
    if (type < kFirstNamedType || type > kLastNamedType)
        return nullptr;
    // Type 29 reads entry 26, "int".
    return kTypeNames[type - kFirstNamedType];
}

double GetMetalDataTypeRange(int type)
{
    switch (type) {
    case kMetalDataTypeFloat:
    case kMetalDataTypeHalf:
    case kMetalDataTypeBool:
        return 1.0;
    case kMetalDataTypeUChar:
        return 255.0;
    case kMetalDataTypeChar:
        return -128.0;
    case kMetalDataTypeUShort:
        return 65535.0;
    case kMetalDataTypeShort:
        return -32768.0;
    case kMetalDataTypeUInt:
        return 4294967296.0;
    case kMetalDataTypeInt:
        return -2147483648.0;
    default:
        return 0.0;
    }
}

double GetMetalDataTypeScale(int from, int to)
{
    const double c = GetMetalDataTypeRange(from);
    const double d = GetMetalDataTypeRange(to);
    // Equal ranges, two zeros included, return before any division.
    if (c == d)
        return 1.0;
    // Same sign: UChar to UShort is 65535 / 255 = 257, Char to Short is -32768 / -128 = 256.
    if ((c < 0) == (d < 0))
        return d / c;
    // Signed to unsigned: Char to UChar is -255 / -128, about 1.99, so the sign of the value is
    // kept.
    if (c < 0)
        return -d / c;
    // A positive range to a signed one aims at the largest positive value, one less than the
    // range's magnitude: UChar to Char is (-1 + 128) / 255 = 127 / 255.
    return (-1.0 - d) / c;
}

double GetMetalPixelFormatScale(MTLPixelFormat from, MTLPixelFormat to)
{
    MetalDataType fromStorage = kMetalDataTypeNone;
    MetalDataType toStorage = kMetalDataTypeNone;
    GetMetalTexelDataType(from, &fromStorage);
    GetMetalTexelDataType(to, &toStorage);
    return GetMetalDataTypeScale(fromStorage, toStorage);
}
