#pragma once

#include <cstdint>

// The image scaler: scales one picture into another of the same FourCC.
// Each side is a data pointer, the line stride of its first plane (later
// planes follow the FourCC's usual layout from that stride), width and
// height. Flags: low bits 1 best, 2 good, 0 fast; 0x100 interlaced (each
// field scaled on its own). Greater than 0 on success, 0 on failure.
int SRScaler(void* context, uint32_t sourceFourCC, const uint8_t* source, int32_t sourceStride,
             int32_t sourceWidth, int32_t sourceHeight, uint32_t destinationFourCC, uint8_t* destination,
             int32_t destinationStride, int32_t destinationWidth, int32_t destinationHeight, void* reserved,
             uint32_t flags, void* reserved2, void* reserved3);
