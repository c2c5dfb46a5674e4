#pragma once

#include <cstdint>

// What kind of frame a frame description, device or library stands for; 0
// means any type, 1 the base classes (standing for any concrete type where an
// operation says so).
enum CAbstractFrameType : int32_t {
    kFrameTypeAny = 0,
    kFrameTypeAbstract = 1,
    kFrameTypeMemoryBuffer = 2,
    kFrameTypeDirect2D1 = 3,
    kFrameTypeDirect3D9 = 4,
    kFrameTypeDirect3D11 = 5,
    kFrameTypeCuda = 6,
    kFrameTypeAMF = 7,
    kFrameTypeCoreVideo = 8,
    kFrameTypeMetal = 9,
    kFrameTypeKTAV = 10,  // engine video buffers wrapped as frames
    kFrameTypeInvalid = 11,
};

// "<AnyType>" ... "Invalid"; "<Unknown>" outside the table.
const char* GetFrameTypeName(const CAbstractFrameType& type);
